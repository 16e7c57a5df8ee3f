#pragma once

// How the program's messages read for a person, in the error box and on standard error.

#include <string>
#include <string_view>

namespace pasaje {

// The error box text: the message, with "." appended when its last byte
// sorts after ".".
std::string ErrorBoxText(std::string_view message);

// A message as the error box shows it, in UTF-8: the program's own texts are
// UTF-8 already; in a server's text, which quotes values in the character set of
// their column, every byte that is not part of UTF-8 is read as Windows-1252.
std::string DisplayText(std::string_view message);

}  // namespace pasaje
