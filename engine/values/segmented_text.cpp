/*
 * Converts a text arriving in pieces by way of UTF-8, keeping back a character cut at a piece's
 * end until a later Feed completes it. Feed takes the pieces in order, and Finish follows the last
 * one to refuse a text that ends inside a character. A piece that fails to convert is walked again
 * character by character, to name the one at fault and its place in the whole text.
 */
#include "segmented_text.h"

#include <cstdio>
#include <optional>

#include "byte_charsets.h"
#include "copy_literal.h"
#include "db_error.h"
#include "texts.h"

namespace pasaje {
namespace {

bool Utf8Bytes(unsigned set) { return set == kCharsetUtf8 || set == kCharsetUnicodeFss; }

// How many bytes at the end of `text` begin a UTF-8 character that goes on past it.
std::size_t CutCharacter(std::string_view text) {
  // E2 82 at the end gives 2: 82 is a continuation byte, and E2 starts a character of 3 bytes, one
  // more than there are. A complete E2 82 AC gives 0, as do bytes with no start among the last
  // three, which are left for the conversion to judge.
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: its start is further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace

TSegmentedText::TSegmentedText(unsigned from, unsigned to, std::string column, std::string fromName,
                               std::string toName)
    : from_(from), to_(to), column_(std::move(column)), fromName_(std::move(fromName)), toName_(std::move(toName)) {}

void TSegmentedText::Refuse(const std::string& message) const {
  EDatabaseError error(message);
  error.SetColumn(column_);
  throw error;
}

void TSegmentedText::Feed(std::string_view piece, std::string& out) {
  std::string_view whole = piece;
  if (!waiting_.empty()) {
    joined_.assign(waiting_);
    joined_.append(piece);
    whole = joined_;
  }
  const std::size_t cut = Utf8Bytes(from_) ? CutCharacter(whole) : 0;
  const std::string_view complete = whole.substr(0, whole.size() - cut);
  utf8_.clear();
  // Whatever a failed conversion appended is cut off again before the error is raised, so `out`
  // keeps just what it held before this piece.
  const std::size_t before = out.size();
  if (!AppendAsUtf8(utf8_, complete, from_) || !AppendInCharset(out, utf8_, to_)) {
    out.resize(before);
    RefuseFirst(complete);
  }
  offset_ += complete.size();
  // Assigned from a copy: `whole` may view waiting_'s own bytes.
  std::string rest(whole.substr(complete.size()));
  waiting_.swap(rest);
}

void TSegmentedText::Finish() const {
  if (!waiting_.empty())
    Refuse(Arg(Tr("Copy", "The value's bytes from position %1 on are no character of %2."),
               {std::to_string(offset_ + 1), fromName_}));
}

// Positions are bytes counted from 1: with offset_ at 100, a fault at index 4 of `whole` is
// reported at 105. Feed therefore advances offset_ only after a piece has converted.
void TSegmentedText::RefuseFirst(std::string_view whole) const {
  const TByteCharset* set = ByteCharset(from_);
  for (std::size_t at = 0; at < whole.size();) {
    const std::size_t begin = at;
    std::string character;
    if (set) {
      const auto byte = static_cast<unsigned char>(whole[at++]);
      if (!set->Defines(byte)) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", byte);
        Refuse(UndefinedByteMessage(hex, offset_ + begin + 1, set->name, toName_));
      }
      AppendAsUtf8(character, whole.substr(begin, 1), from_);
    } else {
      if (!NextUtf8(whole, at))
        Refuse(Arg(Tr("Copy", "The value's bytes from position %1 on are no character of %2."),
                   {std::to_string(offset_ + begin + 1), fromName_}));
      character.assign(whole.substr(begin, at - begin));
    }
    std::string ignored;
    if (!AppendInCharset(ignored, character, to_)) {
      std::size_t first = 0;
      const char32_t code = NextUtf8(character, first).value_or(0);
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(code));
      Refuse(Arg(Tr("Copy", "The value holds the character %1 at position %2, which %3, the destination "
                            "column's set, does not have."),
                 {hex, std::to_string(offset_ + begin + 1), toName_}));
    }
  }
  // Reached when each character converts alone although the piece did not; the error then names
  // the start of the piece.
  Refuse(Arg(Tr("Copy", "The value's bytes from position %1 on are no character of %2."),
             {std::to_string(offset_ + 1), fromName_}));
}

}  // namespace pasaje
