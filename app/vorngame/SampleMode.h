#pragma once
// The player's sample mode: loads code modules from their bytes, loads a
// scene, steps it with a fixed frame time paced in real time, feeds scripted
// input (clicks on a named button, scrolls of a named view at given frames)
// and prints what a user would look at: console lines, texts, named
// transforms and, per scroll view, its row count, live items and first row
// in sight.
//
//   vorngame --app-dir samples/async --module build/default/lib/libVornGame.Demo.so
//            --script samples/async/input.json
//
// The script is JSON:
//   { "frameTime": 0.0166667, "frames": 420, "seed": 7, "every": 15,
//     "print": { "texts": ["Canvas/Text"], "transforms": ["Ball1"], "scrollViews": ["Canvas/List"] },
//     "input": [ { "frame": 200, "click": "Canvas/TestButton" },
//                { "frame": 300, "scroll": "Canvas/List", "by": 2500 } ] }
// "every": the watched state is looked at every that many frames (and at the
// last one) and printed when it changed. A click presses the pointer over the
// centre of the object's rectangle for one frame and releases it in the next;
// a scroll moves the view's content by "by" layout units along its axis
// (positive: towards later rows), as a mouse wheel would.

namespace VornGame::Player {

// Whether the arguments ask for a sample run (--script).
bool IsSampleRun(int argc, char** argv);
// Runs it; the process exit code.
int RunSample(int argc, char** argv);

}  // namespace VornGame::Player
