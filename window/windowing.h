#pragma once

// The program's use of the windowing toolkit that is not the window's own:
// the program title, the error box, and the guard around event handlers.

#include <exception>
#include <string>
#include <string_view>

namespace pasaje {

// The title from the executable's file name: folders dropped, cut at the
// first ".", first character kept, the rest in lower case.
std::string ProgramTitle(std::string_view executablePath);

// The modal error box: the stop icon, one OK button, the message as
// DisplayText reads it with ErrorBoxText's period, and as caption the program
// title unless another is given; the program's other windows are disabled
// while it is up.
void ShowErrorBox(std::string_view message, std::string_view caption = {});

// Shows the error escaping an event handler; the handler's remaining steps
// are skipped and event processing goes on.
template <typename THandler>
void HandleEvent(THandler&& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    ShowErrorBox(error.what());
  }
}

// Dispatches every event already queued for the program's windows, then returns.
void ProcessPendingEvents();

// Before the application object is made: Qt's own event loop rather than GLib's, unless
// the environment says otherwise. Nothing in the program needs GLib's, and Qt's makes
// the event processing after every copied row cheaper.
void UseQtEventLoop();

}  // namespace pasaje
