#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pasaje {

// The server's numbers of the sets whose bytes the program treats apart.
constexpr unsigned kCharsetNone = 0, kCharsetOctets = 1, kCharsetUnicodeFss = 3, kCharsetUtf8 = 4;

// A character set of one byte a character, by the server's number and name: the
// Unicode character of every byte.
struct TByteCharset {
  // A byte the set gives no character: the server's conversion to another set makes a
  // NUL of it, so such a byte never leaves its own set.
  static constexpr char16_t kNoCharacter = 0xFFFF;

  unsigned id;
  std::string_view name;
  std::array<char16_t, 256> characters;

  bool Defines(unsigned char byte) const { return characters[byte] != kNoCharacter; }
};

// The set of that number; null for NONE and OCTETS, whose bytes are no characters,
// and for the sets of more than one byte a character.
const TByteCharset* ByteCharset(unsigned id);
std::span<const TByteCharset> ByteCharsets();

// Whether the program reads the characters of that set itself: a set of one byte a
// character, UTF8 and UNICODE_FSS (whose bytes are UTF-8).
bool DecodesItself(unsigned id);
// The characters of `bytes`, in set `id`, as UTF-8 appended to `out`; false, at the
// first byte, when a byte is no character of a set of one byte a character. The bytes
// of UTF8 and UNICODE_FSS go as they are.
bool AppendAsUtf8(std::string& out, std::string_view bytes, unsigned id);
// The characters of `utf8` in set `id`, appended to `out`; false when one of them is no
// character of a set of one byte a character, or `utf8` is no UTF-8. UTF8 and
// UNICODE_FSS take the bytes as they are.
bool AppendInCharset(std::string& out, std::string_view utf8, unsigned id);

// The byte a CHAR of set `set` is padded with: NUL in OCTETS, a blank in every other set.
constexpr char PadOf(unsigned set) { return set == kCharsetOctets ? '\0' : ' '; }
// `text` without the padding a CHAR of set `set` ends with.
constexpr std::string_view WithoutPadding(std::string_view text, unsigned set) {
  const auto last = text.find_last_not_of(PadOf(set));
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// The character of valid UTF-8 at `at`, moving `at` past it; none, leaving `at`, for a
// byte that begins no valid character (overlong forms and surrogates included).
std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& at);

}  // namespace pasaje
