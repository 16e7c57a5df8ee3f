#pragma once

namespace pasaje {

// The whole program: start-up, the event loop, shutdown. Returns the exit code.
int RunPasaje(int argc, char** argv);

}  // namespace pasaje
