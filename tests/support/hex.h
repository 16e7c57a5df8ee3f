#pragma once

#include <string>
#include <string_view>

namespace pasaje::test {

// Bytes as upper-case hexadecimal digits, for x'...' literals.
inline std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

}  // namespace pasaje::test
