/*
 * Turns field values into short, one-line text for messages. ShownValue picks the route: null,
 * array and boolean values are settled first, other non-text kinds go to ValueText, and text goes
 * to ShownText or, when its set cannot be decoded, to ShownBytes. ShownKeyPart builds on that
 * result and adds the column name and any missing quotes. ShownParting stands apart and compares
 * raw bytes, whatever their kind or character set.
 */
#include "shown_value.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "byte_charsets.h"
#include "texts.h"
#include "value_text.h"

namespace pasaje {
namespace {

constexpr std::size_t kPartingBytes = 8;

void AppendHexByte(std::string& out, unsigned char byte) {
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", byte);
  out += hex;
}

std::string Hex(std::string_view bytes) {
  std::string out = "x'";
  for (const char byte : bytes) AppendHexByte(out, static_cast<unsigned char>(byte));
  return out + "'";
}

void AppendEscape(std::string& out, const char* format, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  out += text;
}

// The lead byte carries the length mark and the top bits, each later byte six more: U+00E9 gives
// C3 A9, U+20AC gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Characters that would move the terminal's cursor, change its state or turn the
// line's direction: the C0 and C1 controls, DEL, the line and paragraph separators,
// the bidirectional controls and the byte order mark.
bool Control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x200E && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

void AppendShownCharacter(std::string& out, char32_t c) {
  // These cases come before the Control test, which would turn CR, LF and tab into \x0D, \x0A and
  // \x09. Doubling the backslash keeps a stored backslash distinct from an escape written here.
  switch (c) {
    case '\'': out += "''"; return;
    case '\\': out += "\\\\"; return;
    case '\r': out += "\\r"; return;
    case '\n': out += "\\n"; return;
    case '\t': out += "\\t"; return;
    default: break;
  }
  if (Control(c))
    AppendEscape(out, c < 0x80 ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(c));
  else
    AppendUtf8(out, c);
}

// The characters of a text in its own set, quoted and escaped, up to kShownCharacters.
std::string ShownText(std::string_view bytes, unsigned charsetId) {
  const TByteCharset* set = ByteCharset(charsetId);
  std::string shown = "'";
  std::size_t characters = 0, at = 0;
  while (at < bytes.size() && characters < kShownCharacters) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    std::optional<char32_t> c;
    if (set) {
      if (set->Defines(byte)) c = set->characters[byte];
      ++at;
    } else {
      c = NextUtf8(bytes, at);
      // Moves past the undecodable byte, so that the loop cannot stall on it.
      if (!c) ++at;
    }
    if (c)
      AppendShownCharacter(shown, *c);
    else
      AppendEscape(shown, "\\x%02X", byte);
    // An escape counts as one character, so the result can be longer than kShownCharacters.
    ++characters;
  }
  shown += "'";
  if (at < bytes.size()) shown += Arg(Tr("Verify", "... (%1 bytes)"), {std::to_string(bytes.size())});
  return shown;
}

std::string ShownBytes(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, kShownCharacters);
  const bool printable =
      std::all_of(head.begin(), head.end(), [](char byte) { return byte >= 0x20 && byte < 0x7F; });
  // The head is already within the limit, so ShownText adds no length note of its own; the one
  // below gives the full size. An empty value counts as printable and shows as ''.
  std::string shown = printable ? ShownText(head, kCharsetUtf8) : Hex(head);
  if (bytes.size() > head.size()) shown += Arg(Tr("Verify", "... (%1 bytes)"), {std::to_string(bytes.size())});
  return shown;
}

}  // namespace

std::string ShownValue(const FieldData& value, unsigned charsetId, int dialect) {
  if (value.isNull) return "NULL";
  // Must precede the ValueText call, which throws for an array.
  if (value.kind == FieldKind::Array) return ShownBytes(value.bytes);
  // SQL's own words, as NULL is, in every language: what a reader types into isql.
  if (value.kind == FieldKind::Boolean) return value.bytes.size() == 1 && value.bytes[0] != 0 ? "TRUE" : "FALSE";
  if (!IsText(value.kind)) return ValueText(value, dialect);
  if (!DecodesItself(charsetId)) return ShownBytes(value.bytes);
  return ShownText(value.bytes, charsetId);
}

std::string ShownKeyPart(std::string_view column, const FieldData& value, unsigned charsetId, int dialect) {
  std::string shown = ShownValue(value, charsetId, dialect);
  // Numbers, dates and booleans arrive bare and get their quotes here: 12.5 becomes '12.5'. NULL
  // stays bare.
  if (!value.isNull && !shown.starts_with('\'') && !shown.starts_with("x'")) shown = "'" + shown + "'";
  return std::string(column) + " = " + shown;
}

std::pair<std::string, std::string> ShownParting(std::string_view a, std::string_view b) {
  // Stops at the end of the shorter side: "AB" against "ABC" gives position 3, with x'' and x'43'.
  const auto [i, j] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  const std::size_t at = static_cast<std::size_t>(i - a.begin());
  const auto side = [&](std::string_view bytes) {
    return Arg(Tr("Verify", ", first difference at byte %1: %2"),
               {std::to_string(at + 1), Hex(bytes.substr(std::min(at, bytes.size()), kPartingBytes))});
  };
  static_cast<void>(j);
  return {side(a), side(b)};
}

}  // namespace pasaje
