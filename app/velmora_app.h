#pragma once

#include "app/app_options.h"

namespace velmora {

// The program: one per user session, with its options, running the main window
// until it closes.
// The application's name, version, style and icon; before any window opens.
void SetUpApplication();

class CVelmoraApp final {
  public:
    // Needs the QApplication to exist; `options` are the command line's, read
    // and checked before. Returns the exit status.
    int Run(const AppOptions& options);
};

}  // namespace velmora
