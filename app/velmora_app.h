#pragma once

namespace velmora {

// The program: one per user session, with its options, running the main window
// until it closes.
// The application's name, version, style and icon; before any window opens.
void SetUpApplication();

class CVelmoraApp final {
  public:
    // Needs the QApplication to exist; returns the exit status.
    int Run();
};

}  // namespace velmora
