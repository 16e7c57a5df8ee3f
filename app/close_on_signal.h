#pragma once

#include <QWidget>

namespace pasaje {

// Turns SIGINT, SIGTERM and SIGHUP into a close request on `window`, handled
// like the close box: a run in progress finishes, then the program shuts down
// normally (committing and detaching). Without it the embedded Firebird
// engine's own handlers would shut the connections down under the program.
// Call after the first attachment: it replaces the handlers installed then.
void CloseOnSignals(QWidget& window);

}  // namespace pasaje
