// Values too long for a statement go after their row, as a blob parameter whose content
// travels in segments: the same bytes, or in another set the same characters, or the
// table stops naming the row and the column and stays as it was.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "UModulo.h"
#include "db_statement.h"
#include "support/blob_rows.h"
#include "support/copy_and_compare.h"
#include "support/raw_rows.h"

namespace pasaje::test {
namespace {

class TLargeValueTest : public TCopyAndCompareTest {};

// `pattern` repeated up to `bytes` bytes, then ASCII `fill` to exactly that many.
std::string Repeated(const std::string& pattern, size_t bytes, char fill = 'a') {
  std::string text;
  text.reserve(bytes);
  while (text.size() + pattern.size() <= bytes) text += pattern;
  text.resize(bytes, fill);
  return text;
}

// One 10 MB + 1 byte text, as UTF-8 and as WIN1252, character for character: the two
// patterns are the same characters (Año € ñandú), the multi-byte ones in UTF-8 cut by
// the segments the blob is read in.
const size_t kPastTheLimit = kMaxStatementBytes + 1;
const std::string kUtf8Pattern = "A\xC3\xB1o \xE2\x82\xAC \xC3\xB1" "and\xC3\xBA. ";
const std::string kWin1252Pattern = "A\xF1o \x80 \xF1" "and\xFA. ";

TEST_F(TLargeValueTest, TextPastTheStatementLimitArrivesCharacterForCharacter) {
  struct TCase {
    std::string from, to;
    std::string source;    // the value in the source
    std::string expected;  // in the destination; empty for a stop
    std::string stop;      // the end of the error
  };
  // The same characters in both sets, `bytes` long in the first.
  const auto same = [](const std::string& pattern, const std::string& other, size_t bytes) {
    const size_t whole = bytes / pattern.size();
    std::pair<std::string, std::string> texts;
    for (size_t i = 0; i < whole; ++i) texts.first += pattern, texts.second += other;
    texts.first.resize(bytes, 'a');
    texts.second.resize(texts.second.size() + bytes - whole * pattern.size(), 'a');
    return texts;
  };
  const auto [utf8, win1252] = same(kUtf8Pattern, kWin1252Pattern, kPastTheLimit);
  const auto [win1252Long, utf8OfIt] = same(kWin1252Pattern, kUtf8Pattern, kPastTheLimit);
  std::string lacking = utf8;  // ā (U+0101), which WIN1252 lacks, across the first segment's end
  lacking.replace(65534, 2, "\xC4\x81");
  std::string undefined = Repeated(kWin1252Pattern, kPastTheLimit);
  undefined[kPastTheLimit - 3] = '\x81';
  const std::string row = "\r\nTable Notas, row with CODIGO = '1', column TEXTO";
  const std::vector<TCase> cases = {
      {"UTF8", "UTF8", utf8, utf8, ""},
      {"WIN1252", "UTF8", win1252Long, utf8OfIt, ""},
      {"UTF8", "WIN1252", utf8, win1252, ""},
      {"UTF8", "WIN1252", lacking, "",
       "The value holds the character U+0101 at position 65535, which WIN1252, the destination column's set, does "
       "not have." + row},
      {"WIN1252", "UTF8", undefined, "",
       "The value holds byte 0x81 at position " + std::to_string(kPastTheLimit - 2) +
           ", which is no character of WIN1252: it can go only into a column of that set, NONE or OCTETS, and the "
           "destination column is in UTF8." + row},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.from + " into " + c.to);
    const auto schema = [](const std::string& set) {
      return "create table Notas (CODIGO integer not null primary key, TEXTO blob sub_type text character set " + set +
             ", CORTO varchar(10)); commit;";
    };
    CreateDatabase("Distribuidora", schema(c.from), 3, "UTF8");
    CreateDatabase("Distribuir", schema(c.to) + "insert into Notas values (9, 'antes', 'x'); commit;", 3, "UTF8");
    RunSql("Distribuidora", "insert into Notas values (2, 'corto', 'b'); commit;");
    InsertBlob(EmbeddedSettings().origen, "Distribuidora", "insert into Notas values (1, ?, 'a')",
               [&](const auto& write) { write(c.source); });
    const std::string error = CopyError("Notas");
    const std::vector<TRawRow> copied =
        QueryRows(EmbeddedSettings().destino, "Distribuir", "select CODIGO, TEXTO from Notas order by CODIGO");
    if (!c.stop.empty()) {
      EXPECT_TRUE(error.ends_with(c.stop)) << error;
      // The table stays as it was.
      ASSERT_EQ(copied.size(), 1u);
      EXPECT_EQ(copied[0][1].second, "antes");
    } else {
      EXPECT_EQ(error, "");
      ASSERT_EQ(copied.size(), 3u);
      EXPECT_TRUE(copied[0][1].second == c.expected) << "a text of " << copied[0][1].second.size() << " bytes";
      EXPECT_EQ(copied[1][1].second, "corto");
      // Compared in segments, the source carried as the copy carried it.
      EXPECT_TRUE(Compare("Notas").Equal());
    }
    End();
    Begin();
  }
}

// --verify finds such a copy equal, compared in segments, and one byte changed at its end,
// also where a slow link reads the table in parts of its key's range (the parts leave such
// a table to one reading); --changed-only then writes that row alone.
TEST_F(TLargeValueTest, VerifyAndChangedOnlySeeTheLastByte) {
  const char* schema = "create table Fotos (CODIGO integer not null primary key, FOTO blob sub_type binary);";
  CreateDatabase("Distribuidora", schema);
  CreateDatabase("Distribuir", schema);
  std::string small = "insert into Fotos values (3, null);";
  for (int k = 2; k <= 60; k += 2) small += "insert into Fotos values (" + std::to_string(k) + ", x'0102');";
  RunSql("Distribuidora", small + "commit;");
  std::string picture = Repeated(std::string("\x00\xFF\x10\x27", 4), kPastTheLimit);
  // In the last of three parts, after rows of every part have come.
  InsertBlob(EmbeddedSettings().origen, "Distribuidora", "insert into Fotos values (51, ?)",
             [&](const auto& write) { write(picture); });
  ASSERT_EQ(CopyError("Fotos"), "");
  for (const std::optional<size_t> parts : {std::optional<size_t>(), std::optional<size_t>(3)})
    EXPECT_TRUE(Compare("Fotos", parts).Equal());

  picture.back() = '\xEE';
  InsertBlob(EmbeddedSettings().destino, "Distribuir", "update Fotos set FOTO = ? where CODIGO = 51",
             [&](const auto& write) { write(picture); });
  RunSql("Distribuir", "update Fotos set FOTO = x'0103' where CODIGO = 10; commit;");
  for (const std::optional<size_t> parts : {std::optional<size_t>(), std::optional<size_t>(3)}) {
    SCOPED_TRACE(parts ? "in parts" : "whole");
    const TTableComparison changed = Compare("Fotos", parts);
    EXPECT_EQ(changed.error + changed.failure, "");
    EXPECT_EQ(changed.equal, 30);
    EXPECT_EQ(changed.changed, 2);
    ASSERT_EQ(changed.differences.size(), 2u);
    EXPECT_EQ(changed.differences[0].key, "CODIGO = '10'");
    EXPECT_EQ(changed.differences[1].key, "CODIGO = '51'");
    EXPECT_EQ(changed.differences[1].column, "FOTO");
    const std::string size = "a value of " + std::to_string(kPastTheLimit) + " bytes, first difference at byte " +
                             std::to_string(kPastTheLimit) + ": ";
    EXPECT_EQ(changed.differences[1].source, size + "61");  // the last byte, an "a" of the padding
    EXPECT_EQ(changed.differences[1].destination, size + "EE");
  }

  TModulo modulo(EmbeddedSettings());
  modulo.SetChangedOnly(true);
  modulo.DataModuleCreate();
  modulo.PasarTabla("Fotos");
  EXPECT_EQ(modulo.WrittenRows(), 2);
  EXPECT_EQ(modulo.EqualRows(), 30);
  modulo.DataModuleDestroy();
  EXPECT_TRUE(Compare("Fotos").Equal());
}

}  // namespace
}  // namespace pasaje::test
