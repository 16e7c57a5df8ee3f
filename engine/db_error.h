#pragma once

#include <stdexcept>
#include <string>

namespace pasaje {

// Every failure of the database layer: the server's message or the layer's own.
class EDatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The client library could not be loaded: the program cannot work at all.
class EClientLibraryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace pasaje
