#include "display_text.h"

namespace pasaje {
namespace {

// Windows-1252 from 0x80 to 0x9F; its five undefined codes stay the C1 controls.
constexpr char16_t kWin1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The length of the well-formed UTF-8 sequence at the start of `bytes`, 0 when there is none.
size_t Utf8Sequence(std::string_view bytes) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

// A character of the Basic Multilingual Plane, in UTF-8.
void AppendUtf8(std::string& out, char16_t character) {
  if (character < 0x80) {
    out += static_cast<char>(character);
  } else if (character < 0x800) {
    out += static_cast<char>(0xC0 | (character >> 6));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (character >> 12));
    out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  }
}

}  // namespace

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
  return text;
}

// Our own texts are UTF-8. A server's text quotes a value in the character set of
// its column: UTF-8 for names and UTF8 columns, one byte a character for the others.
// Each well-formed UTF-8 sequence reads as UTF-8, every other byte as Windows-1252.
std::string DisplayText(std::string_view message) {
  std::string text;
  text.reserve(message.size());
  while (!message.empty()) {
    if (const size_t length = Utf8Sequence(message)) {
      text += message.substr(0, length);
      message.remove_prefix(length);
      continue;
    }
    const auto single = static_cast<unsigned char>(message.front());
    AppendUtf8(text, single < 0xA0 ? kWin1252High[single - 0x80] : char16_t{single});
    message.remove_prefix(1);
  }
  return text;
}

}  // namespace pasaje
