#pragma once

#include <string>

namespace velmora {

// Whether a display server answers: a connection is opened and closed again
// at once, before Qt's platform, which aborts the program when it cannot
// connect. An empty name is the library's own default.
bool X11DisplayAnswers(const std::string& display);
bool WaylandDisplayAnswers(const std::string& display);

}  // namespace velmora
