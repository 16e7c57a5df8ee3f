// A text carried between sets piece by piece is the text carried whole, wherever the
// pieces are cut, and what cannot go is refused at its place in the whole text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byte_charsets.h"
#include "carried_value.h"
#include "db_error.h"
#include "segmented_text.h"

namespace pasaje {
namespace {

constexpr unsigned kWin1252 = 53;

// `text` fed in pieces cut at `cuts`, in order.
std::string Carried(const std::string& text, unsigned from, unsigned to, const std::vector<size_t>& cuts) {
  TSegmentedText carrier(from, to, "TEXTO", "FROM", "TO");
  std::string out;
  size_t at = 0;
  for (size_t cut : cuts) {
    carrier.Feed(std::string_view(text).substr(at, cut - at), out);
    at = cut;
  }
  carrier.Feed(std::string_view(text).substr(at), out);
  carrier.Finish();
  return out;
}

TEST(SegmentedTextTest, EveryCutGivesWhatTheWholeTextGives) {
  struct TCase {
    unsigned from, to;
    std::string text;
  };
  const std::vector<TCase> cases = {
      {kCharsetUtf8, kWin1252, "a\xC3\xB1o \xE2\x82\xAC\xC3\xA9x"},  // año €éx
      {kWin1252, kCharsetUtf8, "a\xF1o \x80\xE9x"},
      {kCharsetUnicodeFss, kWin1252, "\xC3\xB1\xE2\x82\xAC"},
  };
  for (const TCase& c : cases) {
    const std::optional<std::string> whole = CarriedText(c.text, c.from, c.to);
    ASSERT_TRUE(whole);
    for (size_t first = 0; first <= c.text.size(); ++first)
      for (size_t second = first; second <= c.text.size(); ++second)
        EXPECT_EQ(Carried(c.text, c.from, c.to, {first, second}), *whole) << c.from << " cut at " << first << ", " << second;
  }
}

TEST(SegmentedTextTest, WhatCannotGoIsRefusedAtItsPlaceNamingTheColumn) {
  struct TCase {
    unsigned from, to;
    std::string text;
    size_t cut;
    std::string message;
  };
  const std::vector<TCase> cases = {
      // ā (U+0101) has no byte in WIN1252, and is cut between the pieces.
      {kCharsetUtf8, kWin1252, "abc\xC4\x81z", 4,
       "The value holds the character U+0101 at position 4, which TO, the destination column's set, does not have."},
      {kWin1252, kCharsetUtf8, "abcd\x81", 2,
       "The value holds byte 0x81 at position 5, which is no character of WIN1252: it can go only into a column of "
       "that set, NONE or OCTETS, and the destination column is in TO."},
      {kCharsetUtf8, kWin1252, "ab\xFF" "c", 1, "The value's bytes from position 3 on are no character of FROM."},
      // The text ends inside a character.
      {kCharsetUtf8, kWin1252, "ab\xC3", 1, "The value's bytes from position 3 on are no character of FROM."},
  };
  for (const TCase& c : cases) {
    try {
      Carried(c.text, c.from, c.to, {c.cut});
      ADD_FAILURE() << "carried: " << c.message;
    } catch (const EDatabaseError& error) {
      EXPECT_EQ(error.what(), c.message);
      EXPECT_EQ(error.Column(), "TEXTO");
    }
  }
}

}  // namespace
}  // namespace pasaje
