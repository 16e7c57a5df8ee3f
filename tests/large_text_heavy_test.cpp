// Texts of 60 MB, in segments that each end inside a character: copied character for
// character between UTF8 and WIN1252 and found equal by the comparison of --verify, each
// side read by digest; a character the destination's set lacks, late in the text, stops
// the table at its place and leaves it as it was. Some 20 s: labelled heavy, and left out
// of the sanitized builds, where the 10 MB texts of large_value_test take the same paths.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db_connection.h"
#include "db_query.h"
#include "support/blob_rows.h"
#include "support/copy_and_compare.h"
#include "support/raw_rows.h"
#include "support/sanitized.h"

namespace pasaje::test {
namespace {

constexpr std::uint64_t kTextBytes = 60ull << 20;
constexpr size_t kLongestSegment = 65535;

// One character, in UTF-8 and in WIN1252 ('\0' where WIN1252 has none).
struct TCharacter {
  std::string_view utf8;
  char win1252;
};
// a, Z, space, CR, LF, ñ, ú, €, ‰, Œ and “.
const TCharacter kInBoth[] = {
    {"a", 'a'}, {"Z", 'Z'}, {" ", ' '}, {"\r", '\r'}, {"\n", '\n'}, {"\xC3\xB1", '\xF1'}, {"\xC3\xBA", '\xFA'},
    {"\xE2\x82\xAC", '\x80'}, {"\xE2\x80\xB0", '\x89'}, {"\xC5\x92", '\x8C'}, {"\xE2\x80\x9C", '\x93'}};
// ā, 中 and 😀: none of them in WIN1252.
const TCharacter kUtf8Only[] = {{"\xC4\x81", '\0'}, {"\xE4\xB8\xAD", '\0'}, {"\xF0\x9F\x98\x80", '\0'}};
const TCharacter& kLacking = kUtf8Only[0];

struct TTextCase {
  std::string from, to;
  bool utf8Only;                       // whether characters WIN1252 lacks are among them
  std::optional<size_t> lackingPiece;  // the piece whose end cuts kLacking, for a stop
};

// What the destination should hold, and where the character it lacks is.
struct TWrittenText {
  TDigest expected;             // of the text in the destination's set
  std::uint64_t lackingAt = 0;  // the source byte where kLacking begins, counted from 1
};

// Writes a pseudo-random text of about kTextBytes in the source's set, piece by piece (a
// segment of the blob each, of up to kLongestSegment bytes); a UTF-8 text in pieces that
// each end inside a character, after its first, second or third byte in turn.
TWrittenText WriteText(const TTextCase& c, const std::function<void(std::string_view)>& write) {
  const bool fromUtf8 = c.from == "UTF8", toUtf8 = c.to == "UTF8";
  TWrittenText written;
  std::uint64_t state = 0x9E3779B97F4A7C15ull, done = 0;
  size_t pieces = 0;
  std::string piece, expected;
  // Writes the piece but its last `keep` bytes, which begin the next one.
  const auto flush = [&](size_t keep) {
    write(std::string_view(piece).substr(0, piece.size() - keep));
    done += piece.size() - keep;
    piece.erase(0, piece.size() - keep);
    ++pieces;
  };
  while (done + piece.size() < kTextBytes) {
    const bool cutHere = piece.size() >= kLongestSegment - 256 - (pieces * 7919) % 4096;
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    const size_t choices = std::size(kInBoth) + (c.utf8Only ? std::size(kUtf8Only) : 0);
    const size_t pick = state % choices;
    const TCharacter& character = cutHere && c.lackingPiece == pieces ? kLacking
                                  : pick < std::size(kInBoth)         ? kInBoth[pick]
                                                                      : kUtf8Only[pick - std::size(kInBoth)];
    const std::string_view bytes = fromUtf8 ? character.utf8 : std::string_view(&character.win1252, 1);
    if (&character == &kLacking && cutHere) written.lackingAt = done + piece.size() + 1;
    piece.append(bytes);
    expected.append(toUtf8 ? character.utf8 : std::string_view(&character.win1252, 1));
    if (expected.size() >= 1 << 16) written.expected.Add(expected), expected.clear();
    if (cutHere && !fromUtf8)
      flush(0);
    else if (cutHere && bytes.size() > 1)
      flush(bytes.size() - 1 - pieces % (bytes.size() - 1));
  }
  if (!piece.empty()) flush(0);
  written.expected.Add(expected);
  return written;
}

// How many of the segments of the blob `sql` selects begin inside a character of UTF-8,
// and how many there are.
std::pair<size_t, size_t> SegmentsBeginningInsideACharacter(const TCredentials& credentials,
                                                            const std::string& database, const std::string& sql) {
  TConnection connection(database);
  connection.SetCredentials(credentials);
  TTransaction transaction(connection, kReadOnlySnapshotNoWait);
  TQuery query(connection, transaction);
  query.SetSQL(sql);
  query.SetStreamedBlobs(1);
  query.Open();
  std::pair<size_t, size_t> counted;
  query.ReadStreamedBlob(query.Fields().at(0).value, [&](std::string_view segment) {
    counted.first += (static_cast<unsigned char>(segment[0]) & 0xC0) == 0x80;
    ++counted.second;
  });
  query.Close();
  return counted;
}

class THeavyTextTest : public TCopyAndCompareTest {};

TEST_F(THeavyTextTest, SixtyMbTextArrivesCharacterForCharacter) {
#ifdef PASAJE_SANITIZED
  GTEST_SKIP() << "too slow under a sanitizer";
#endif
  const std::vector<TTextCase> cases = {
      {"UTF8", "UTF8", true, std::nullopt},
      {"WIN1252", "UTF8", false, std::nullopt},
      {"UTF8", "WIN1252", false, std::nullopt},
      {"UTF8", "WIN1252", false, 850},  // past 50 MB
  };
  for (const TTextCase& c : cases) {
    SCOPED_TRACE(c.from + " into " + c.to + (c.lackingPiece ? ", a character WIN1252 lacks" : ""));
    const auto schema = [](const std::string& set) {
      return "create table Notas (CODIGO integer not null primary key, TEXTO blob sub_type text character set " + set +
             "); commit;";
    };
    CreateDatabase("Distribuidora", schema(c.from), 3, "UTF8");
    CreateDatabase("Distribuir", schema(c.to) + "insert into Notas values (9, 'antes'); commit;", 3, "UTF8");
    RunSql("Distribuidora", "insert into Notas values (2, 'corto'); commit;");
    TWrittenText written;
    InsertBlob(EmbeddedSettings().origen, "Distribuidora", "insert into Notas values (1, ?)",
               [&](const auto& write) { written = WriteText(c, write); });
    if (c.from == "UTF8") {
      // The source keeps the segments as written: every one but the first begins inside a character.
      const auto [inside, segments] = SegmentsBeginningInsideACharacter(EmbeddedSettings().origen, "Distribuidora",
                                                                        "select TEXTO from Notas where CODIGO = 1");
      EXPECT_GT(segments, kTextBytes / kLongestSegment);
      EXPECT_EQ(inside, segments - 1);
    }
    const std::string error = CopyError("Notas");
    const auto others = [] {
      std::vector<std::string> texts;
      for (const TRawRow& row : QueryRows(EmbeddedSettings().destino, "Distribuir",
                                          "select TEXTO from Notas where CODIGO <> 1 order by CODIGO"))
        texts.push_back(row.at(0).second);
      return texts;
    };
    if (c.lackingPiece) {
      ASSERT_GT(written.lackingAt, 50u << 20);
      EXPECT_TRUE(error.ends_with("The value holds the character U+0101 at position " +
                                  std::to_string(written.lackingAt) +
                                  ", which WIN1252, the destination column's set, does not have.\r\n"
                                  "Table Notas, row with CODIGO = '1', column TEXTO"))
          << error;
      EXPECT_EQ(others(), std::vector<std::string>{"antes"});
      EXPECT_TRUE(QueryRows(EmbeddedSettings().destino, "Distribuir", "select 1 from Notas where CODIGO = 1").empty());
    } else {
      EXPECT_EQ(error, "");
      EXPECT_EQ(BlobDigest(EmbeddedSettings().destino, "Distribuir", "select TEXTO from Notas where CODIGO = 1"),
                written.expected);
      EXPECT_EQ(others(), (std::vector<std::string>{"corto", "antes"}));
      EXPECT_TRUE(Compare("Notas").Equal());
    }
    End();
    Begin();
  }
}

}  // namespace
}  // namespace pasaje::test
