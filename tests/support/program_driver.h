#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace pasaje {
class TPasaje;
}

namespace pasaje::test {

// What the operator saw during one run of the whole program.
struct TProgramRun {
  struct TBox {
    std::string caption;
    std::string text;
    std::string button;  // the caption of its one button
    bool stopIcon = false;
    bool windowVisible = false;  // whether the transfer window was on screen behind it
  };
  std::vector<TBox> boxes;
  bool windowShown = false;
  bool buttonEnabledAtShow = false;
  int exitCode = -1;
};

// Runs the program in this process on the offscreen platform. Every message
// box is recorded and answered with OK. `onWindow` is called once, when the
// window is first on screen; `duringRun` is called whenever events are
// processed afterwards (so also inside a run's ticks). Either of them closes
// the window to end the program; by default the window is closed at once.
TProgramRun RunProgram(std::function<void(TPasaje&)> onWindow = {},
                       std::function<void(TPasaje&)> duringRun = {}, const std::string& executable = "pasaje");

// For the next RunProgram: every message box is recorded and left up, unanswered, and
// `whenShown` is called once for it.
void LeaveBoxesUp(std::function<void()> whenShown);

// Answers with OK the box left up for LeaveBoxesUp (from its `whenShown`).
void AnswerHeldBox();

// The message boxes answered so far in the current RunProgram (for a callback
// that waits for an error box before closing the window).
std::size_t BoxesShown();

// Presses the window's button as the mouse does.
void ClickButton(TPasaje& window);

}  // namespace pasaje::test
