#pragma once

namespace velmora {

// The program: one per user session, with its options, running the main window
// until it closes.
class CVelmoraApp final {
  public:
    // Needs the QApplication to exist; returns the exit status.
    int Run();
};

}  // namespace velmora
