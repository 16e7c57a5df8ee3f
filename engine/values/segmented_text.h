#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pasaje {

// Carries a text of set `from` into set `to` piece by piece, as CarriedText carries a
// whole one: the same characters, each piece given on whole characters (a character
// cut between two pieces waits for the rest of it). A byte its set leaves undefined,
// bytes that are no UTF-8 in a UTF-8 text, or a character `to` lacks raise an error
// naming `column`, with the place in the whole text.
class TSegmentedText {
 public:
  TSegmentedText(unsigned from, unsigned to, std::string column, std::string fromName, std::string toName);

  // Appends to `out` the characters of `piece`, and of what waited from the last one.
  void Feed(std::string_view piece, std::string& out);
  // Raises when the text ended inside a character.
  void Finish() const;

 private:
  [[noreturn]] void Refuse(const std::string& message) const;
  // Raises naming the first of `whole`'s characters that does not go, `whole` beginning
  // at `offset_`.
  [[noreturn]] void RefuseFirst(std::string_view whole) const;

  unsigned from_, to_;
  std::string column_, fromName_, toName_;
  std::string waiting_;  // the first bytes of a character cut at a piece's end
  std::string joined_, utf8_;
  std::uint64_t offset_ = 0;  // of the bytes not carried yet, in the whole text
};

}  // namespace pasaje
