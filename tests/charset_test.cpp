// Text in the character sets a workstation meets: copied character for character,
// whatever the sets of the two databases, CHAR padded as before.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "UModulo.h"
#include "support/firebird_fixture.h"
#include "support/hex.h"
#include "support/raw_rows.h"

namespace pasaje::test {
namespace {

// A UTF-8 text as a literal that the server converts into the column's set, so that
// no byte of a value is ever in a script as text.
std::string Utf8(std::string_view text) { return "_utf8 x'" + Hex(text) + "'"; }
// Bytes as they are, for a column of the literal's set.
std::string Raw(std::string_view set, std::string_view bytes) {
  return "_" + std::string(set) + " x'" + Hex(bytes) + "'";
}

std::string AllBytes(int from, int to) {
  std::string bytes;
  for (int b = from; b <= to; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// Greek, Cyrillic, Chinese, emoji with a skin tone, a combining accent, the C1 controls.
const std::string kScripts =
    "\xce\x8f\xcf\x81\xce\xb1 \xce\xba\xce\xb1\xce\xbb\xce\xae, \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82, "
    "\xe6\xb1\x89\xe5\xad\x97, \xf0\x9f\x98\x80\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd, Cafe\xcc\x81, "
    "\xc2\x80\xc2\x81\xc2\x85 O'Brien";
const std::string kSpanish = "A\xc3\xb1o \xc3\xb1" "and\xc3\xba \xe2\x82\xac";  // Año ñandú €

// One table per character set: a CHAR, a VARCHAR and a text blob of that set, and a
// VARCHAR of the database's own set. Rows: ID, then literals for C, V and B.
struct TSetTable {
  std::string set;
  std::vector<std::vector<std::string>> rows;
};

std::vector<TSetTable> SetTables() {
  const std::string greekCyrillic = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xe2\x84\x96 \xe2\x82\xac";
  // 100 KB and more of mixed scripts, so that its pieces cut characters of every length.
  const std::string mixed =
      "rpad(cast('' as blob sub_type text character set UTF8), 70000, " + Utf8(kScripts + "\r\n") + ")";
  return {
      {"UTF8",
       {{"1", Utf8("\xce\x8f\xcf\x81\xce\xb1"), Utf8(kScripts), Utf8(kScripts + kSpanish)},
        {"2", Utf8("e\xcc\x81"), Utf8("\xc2\x80\xc2\x81\xc2\x85"), mixed},
        {"3", Utf8(kSpanish), Utf8(""), "null"}}},
      {"ISO8859_1",
       {{"1", Utf8("\xc2\x80\xc2\x81\xc2\x85"), Raw("iso8859_1", AllBytes(0x20, 0xFF)),
         Raw("iso8859_1", AllBytes(0x01, 0xFF))},
        {"2", Utf8("\xc3\xb1" "and\xc3\xba \xc2\xa9"), Utf8(kSpanish.substr(0, 12)), Utf8("\xc2\xa0\xc3\xbf")}}},
      {"WIN1251",
       {{"1", Utf8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"), Utf8(greekCyrillic),
         Raw("win1251", AllBytes(0xC0, 0xFF))}}},
      {"WIN1252",
       {{"1", Utf8(kSpanish), Utf8("\xc5\x92uvre \xe2\x80\x93 \xe2\x80\x9c" "A\xc3\xb1o\xe2\x80\x9d \xe2\x84\xa2"),
         Utf8(kSpanish)},
        // The five codes Windows-1252 leaves undefined.
        {"2", Raw("win1252", "\x81\x8d\x8f\x90\x9d"), Raw("win1252", AllBytes(0x01, 0xFF)),
         Raw("win1252", AllBytes(0x01, 0xFF))}}},
      {"NONE",
       {{"1", Raw("none", "\x81\x8d\x8f\x90\x9d" "A"), Raw("none", AllBytes(0x00, 0xFF)),
         Raw("none", kScripts + AllBytes(0x00, 0xFF))}}},
      {"OCTETS",
       {{"1", Raw("octets", std::string("\x00\xff'", 3)), Raw("octets", AllBytes(0x00, 0xFF)),
         Raw("octets", AllBytes(0x00, 0xFF))}}},
  };
}

std::string SetSchema(const TSetTable& table) {
  const std::string& set = table.set;
  return "create table T_" + set + " (ID integer not null primary key, C char(12) character set " + set +
         ", V varchar(300) character set " + set + ", B blob sub_type text character set " + set +
         ", D varchar(100));\n";
}

std::string SetRows(const TSetTable& table) {
  std::string sql;
  for (const auto& row : table.rows)
    sql += "insert into T_" + table.set + " values (" + row[0] + ", " + row[1] + ", " + row[2] + ", " + row[3] +
           ", " + Utf8(kSpanish) + ");\n";
  return sql;
}

class TCharsetTest : public TFirebirdTest {
 protected:
  void Copy(const std::vector<std::string>& tables, bool blobsWithRows = false) {
    TModulo modulo(EmbeddedSettings());
    modulo.SetBlobsWithRows(blobsWithRows);
    modulo.DataModuleCreate();
    for (const std::string& table : tables) modulo.PasarTabla(table);
    modulo.DataModuleDestroy();
  }

  // Each row of `sql` on a database as raw values.
  std::vector<TRawRow> Rows(const std::string& database, const std::string& sql) {
    return QueryRows(EmbeddedSettings().origen, database, sql);
  }
};

TEST_F(TCharsetTest, EverySetCopiesValueForValueBetweenDatabasesOfTheSameAndOfOtherSets) {
  const std::vector<TSetTable> tables = SetTables();
  std::string schema, rows;
  std::vector<std::string> names;
  for (const TSetTable& table : tables) {
    schema += SetSchema(table);
    rows += SetRows(table);
    names.push_back("T_" + table.set);
  }
  // Short blobs come as their bytes with their rows where the source is across a network,
  // and are read as blobs otherwise: both ways, between sets too.
  struct TCase {
    std::string from, to;
    bool blobsWithRows;
  };
  for (const auto& [from, to, blobsWithRows] :
       std::vector<TCase>{{"WIN1252", "WIN1252", false}, {"UTF8", "UTF8", false}, {"UTF8", "WIN1252", false},
                          {"WIN1252", "UTF8", false}, {"UTF8", "UTF8", true}, {"WIN1252", "UTF8", true}}) {
    SCOPED_TRACE(from + " to " + to + (blobsWithRows ? ", short blobs with their rows" : ""));
    End();
    Begin();
    CreateDatabase("Distribuidora", schema + rows + "commit;\n", 3, from);
    CreateDatabase("Distribuir", schema, 3, to);
    Copy(names, blobsWithRows);

    for (const TSetTable& table : tables) {
      SCOPED_TRACE(table.set);
      const std::string columns = "select ID, C, V, B from T_" + table.set + " order by ID";
      const std::vector<TRawRow> source = Rows("Distribuidora", columns);
      ASSERT_EQ(source.size(), table.rows.size());
      EXPECT_EQ(FirstDifference(source, Rows("Distribuir", columns)), "");
      // The column of the database's own set holds the same characters on both sides.
      const std::string own = "select ID, cast(D as varchar(100) character set UTF8) from T_" + table.set + " order by ID";
      EXPECT_EQ(FirstDifference(Rows("Distribuidora", own), Rows("Distribuir", own)), "");
    }
    // The test data is what it means to be: the scripts in UTF8, the long blob past 100 KB,
    // the undefined codes of Windows-1252 and CHAR padded to its twelve characters.
    const auto utf8 = Rows("Distribuir", "select V, B, C from T_UTF8 order by ID");
    EXPECT_EQ(utf8[0][0].second, kScripts);
    EXPECT_GT(utf8[1][1].second.size(), 100000u);
    EXPECT_EQ(utf8[1][2].second, "e\xcc\x81" + std::string(10, ' '));
    EXPECT_EQ(Rows("Distribuir", "select C from T_WIN1252 where ID = 2")[0][0].second,
              "\x81\x8d\x8f\x90\x9d" + std::string(7, ' '));
    EXPECT_EQ(Rows("Distribuir", "select D from T_UTF8 where ID = 1")[0][0].second,
              to == "UTF8" ? kSpanish : "A\xf1o \xf1" "and\xfa \x80");
  }
}

TEST_F(TCharsetTest, CharKeepsItsPaddingInCharactersIntoAVarcharOfAnotherSet) {
  CreateDatabase("Distribuidora",
                 "create table T_PAD (ID integer not null primary key, U char(5) character set UTF8,"
                 " W char(5) character set WIN1252, G char(3) character set GB18030);\n"
                 "insert into T_PAD values (1, " + Utf8("\xc3\xa9\xc3\xa9") + ", " + Utf8("\xc3\xb1") + ", " +
                     Utf8("\xe6\xb1\x89") + ");\n"
                 "insert into T_PAD values (2, " + Utf8("\xf0\x9f\x98\x80") + ", " + Utf8("") + ", " +
                     Utf8("\xe6\xb1\x89\xe5\xad\x97\xe5\xad\x97") + ");\ncommit;\n",
                 3, "UTF8");
  CreateDatabase("Distribuir",
                 "create table T_PAD (ID integer not null primary key, U varchar(20) character set UTF8,"
                 " W varchar(20) character set UTF8, G varchar(20) character set UTF8);\n",
                 3, "UTF8");
  Copy({"T_PAD"});
  const std::vector<TRawRow> expected = {
      {{false, std::string("\x01\x00\x00\x00", 4)}, {false, "\xc3\xa9\xc3\xa9   "}, {false, "\xc3\xb1    "},
       {false, "\xe6\xb1\x89  "}},
      {{false, std::string("\x02\x00\x00\x00", 4)}, {false, "\xf0\x9f\x98\x80    "}, {false, "     "},
       {false, "\xe6\xb1\x89\xe5\xad\x97\xe5\xad\x97"}},
  };
  EXPECT_EQ(FirstDifference(expected, Rows("Distribuir", "select * from T_PAD order by ID")), "");
}

TEST_F(TCharsetTest, ColumnNamesOutsideAsciiCopyLikeAnyOther) {
  const std::string schema =
      "create table T_NOMBRES (ID integer not null primary key, \"A\xc3\x91O\" smallint,"
      " \"\xce\x8f\xcf\x81\xce\xb1\" varchar(20) character set UTF8, \"\xce\x8f\xcf\x81\xce\xb1 total\""
      " computed by (\"A\xc3\x91O\" * 2));\n";
  CreateDatabase("Distribuidora", schema + "insert into T_NOMBRES (ID, \"A\xc3\x91O\", \"\xce\x8f\xcf\x81\xce\xb1\")"
                                           " values (1, 2026, " + Utf8(kScripts.substr(0, 6)) + ");\ncommit;\n",
                 3, "UTF8");
  CreateDatabase("Distribuir", schema, 3, "UTF8");
  Copy({"T_NOMBRES"});
  const std::string all = "select * from T_NOMBRES";
  EXPECT_EQ(FirstDifference(Rows("Distribuidora", all), Rows("Distribuir", all)), "");
  EXPECT_EQ(Rows("Distribuir", all).size(), 1u);
}

}  // namespace
}  // namespace pasaje::test
