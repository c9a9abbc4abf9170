#pragma once
// The patch window in the terminal: a compact text frame of what the player
// would see (status line, progress bar, version label, message box, start
// button), printed whenever it changes, and the presses the options ask for.

#include <string>

namespace VornGame::Player {

struct PatchWindowOptions {
    bool autoOk = false;      // press OK on every message box once its text shows
    bool pressStart = false;  // press the start button once it shows
};

class PatchWindowView {
public:
    explicit PatchWindowView(PatchWindowOptions options) : options_(options) {}

    // Reads the toolkit's tree once a frame; prints and presses as needed.
    void Frame();

    bool StartPressed() const { return startPressed_; }
    // Whether a patch window is on screen now.
    bool WindowOpen() const { return windowOpen_; }
    int OkPresses() const { return okPresses_; }

    // The frame of the current tree ("" when no patch window is shown).
    static std::string Render();

private:
    PatchWindowOptions options_;
    std::string last_;
    bool startPressed_ = false;
    bool windowOpen_ = false;
    int okPresses_ = 0;
};

}  // namespace VornGame::Player
