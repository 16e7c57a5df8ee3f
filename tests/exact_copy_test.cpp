// A value arrives as exactly the value it is, or its table stops naming the row and the
// column: bytes a character set leaves undefined, characters outside the basic plane,
// keys the destination takes for one, exact numbers in floating-point columns. And the
// comparison never calls such a copy equal.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "UModulo.h"
#include "byte_charsets.h"
#include "support/copy_and_compare.h"
#include "support/hex.h"
#include "support/raw_rows.h"
#include "table_comparison.h"

namespace pasaje::test {
namespace {

class TExactCopyTest : public TCopyAndCompareTest {
 protected:
  std::vector<TRawRow> Rows(const std::string& database, const std::string& sql) {
    return QueryRows(EmbeddedSettings().origen, database, sql);
  }
};

std::string Bytes(std::string_view set, std::string_view bytes) { return "_" + std::string(set) + " x'" + Hex(bytes) + "'"; }

// Every byte of every set of one byte a character means to the program what the server's
// own conversion into UTF8 makes of it; where the program's table has no character, the
// server makes a NUL of the byte or refuses it.
TEST_F(TExactCopyTest, ByteCharsetsAreTheServersOwn) {
  CreateDatabase("Distribuidora", "", 3, "UTF8");
  TConnection connection("Distribuidora");
  connection.SetCredentials(EmbeddedSettings().origen);
  TTransaction transaction(connection, kReadOnlySnapshotNoWait);
  TQuery query(connection, transaction);
  for (const TByteCharset& set : ByteCharsets()) {
    SCOPED_TRACE(std::string(set.name));
    for (int byte = 1; byte < 256; ++byte) {
      std::string one(1, static_cast<char>(byte)), expected;
      const bool defined = AppendAsUtf8(expected, one, set.id);
      EXPECT_EQ(defined, set.Defines(static_cast<unsigned char>(byte)));
      query.SetSQL("select cast(cast(" + Bytes(set.name, one) +
                   " as varchar(1) character set UTF8) as varchar(4) character set octets) from rdb$database");
      std::string server;
      try {
        query.Open();
        server = query.Fields().at(0).value.bytes;
        query.Close();
      } catch (const EDatabaseError&) {
        server = "refused";
      }
      if (defined)
        EXPECT_EQ(Hex(server), Hex(expected)) << "byte " << byte;
      else
        EXPECT_TRUE(server == std::string(1, '\0') || server == "refused") << "byte " << byte << ": " << Hex(server);
    }
  }
}

// A byte that is no character of its set stops the table, naming row and column, when its
// column goes into another set; within its set, and into NONE or OCTETS, it goes as it is.
TEST_F(TExactCopyTest, UndefinedBytesNeverLeaveTheirSet) {
  struct TCase {
    std::string from, to, type;  // the source and destination columns' sets, the column's type
    std::string byte;            // undefined in `from`
    bool copies;
  };
  const std::vector<TCase> cases = {
      {"WIN1252", "UTF8", "varchar(20)", "\x81", false},
      {"WIN1252", "UTF8", "char(20)", "\x9d", false},
      {"WIN1252", "UTF8", "blob sub_type text", "\x8f", false},
      {"WIN1250", "UTF8", "varchar(20)", "\x98", false},
      {"WIN1251", "KOI8R", "varchar(20)", "\x98", false},
      {"WIN1252", "ISO8859_1", "varchar(20)", "\x90", false},
      {"WIN1253", "ISO8859_7", "char(20)", "\xaa", false},
      {"DOS864", "UTF8", "varchar(20)", "\x9b", false},
      {"ISO8859_8", "UTF8", "blob sub_type text", "\xbf", false},
      {"CYRL", "UTF8", "varchar(20)", "\x98", false},
      {"WIN1258", "WIN1252", "varchar(20)", "\x8a", false},
      {"WIN1252", "WIN1252", "varchar(20)", "\x81", true},
      {"WIN1252", "NONE", "varchar(20)", "\x8d", true},
      {"WIN1252", "OCTETS", "varchar(20)", "\x8f", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.from + " " + c.type + " into " + c.to + ", byte " + Hex(c.byte));
    End();
    Begin();
    const std::string row2 = "Caf" + c.byte + "s";
    CreateDatabase("Distribuidora",
                   "create table T (ID integer not null primary key, V " + c.type + " character set " + c.from +
                       ");\ninsert into T values (1, " + Bytes(c.from, "abc") + ");\ninsert into T values (2, " +
                       Bytes(c.from, row2) + ");\ncommit;\n");
    // The destination keeps a row of its own, which a failed copy leaves as it was.
    CreateDatabase("Distribuir", "create table T (ID integer not null primary key, V " + c.type +
                                     " character set " + c.to + ");\ninsert into T values (1, " +
                                     Bytes(c.to, "old") + ");\ncommit;\n");
    const std::string error = CopyError("T");
    const auto copied = Rows("Distribuir", "select ID, cast(V as varchar(80) character set octets) from T order by ID");
    if (c.copies) {
      EXPECT_EQ(error, "");
      ASSERT_EQ(copied.size(), 2u);
      EXPECT_EQ(Hex(copied[1][1].second.substr(0, row2.size())), Hex(row2));
      EXPECT_TRUE(Compare("T").Equal());
      continue;
    }
    EXPECT_NE(error.find("holds byte 0x" + Hex(c.byte) + " at position 4, which is no character of " + c.from),
              std::string::npos)
        << error;
    EXPECT_TRUE(error.ends_with("\r\nTable T, row with ID = '2', column V")) << error;
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0][1].second.substr(0, 3), "old");

    // A destination that holds a NUL where the source holds the byte is no copy of it.
    RunSql("Distribuir", "update or insert into T values (1, " + Bytes(c.to, "abc") +
                             "); update or insert into T values (2, " + Bytes(c.to, std::string("Caf\0s", 5)) +
                             "); commit;");
    const TTableComparison comparison = Compare("T");
    EXPECT_EQ(comparison.equal, 1);
    EXPECT_EQ(comparison.changed, 1);
  }
}

// NONE and OCTETS hold bytes, not characters of Windows-1252: into a UTF8 column they go as
// they are, and bytes that are no UTF-8 stop the table naming the column.
TEST_F(TExactCopyTest, NoneAndOctetsGoAsTheirBytes) {
  const std::string utf8 = "Men\xc3\xba \xe2\x82\xac";  // Menú €
  for (const std::string set : {"NONE", "OCTETS"}) {
    SCOPED_TRACE(set);
    End();
    Begin();
    CreateDatabase("Distribuidora", "create table T (ID integer not null primary key, V varchar(20) character set " +
                                        set + ");\ninsert into T values (1, " + Bytes(set, utf8) +
                                        ");\ninsert into T values (2, " + Bytes(set, "\x81") + ");\ncommit;\n");
    CreateDatabase("Distribuir", "create table T (ID integer not null primary key, V varchar(20) character set UTF8);");
    const std::string error = CopyError("T");
    EXPECT_NE(error.find("Malformed string"), std::string::npos) << error;
    EXPECT_TRUE(error.ends_with("\r\nTable T, row with ID = '2', column V")) << error;
    RunSql("Distribuidora", "delete from T where ID = 2; commit;");
    EXPECT_EQ(CopyError("T"), "");
    EXPECT_EQ(Rows("Distribuir", "select V from T")[0][0].second, utf8);
  }
}

// UNICODE_FSS holds characters of every plane as UTF-8, which the server's conversion of
// that set does not carry: they arrive exactly, into UTF8 and into a one-byte set.
TEST_F(TExactCopyTest, UnicodeFssCharactersOutsideTheBasicPlaneArriveExactly) {
  const std::string text = "\xf0\x9f\x98\x80 \xf0\xa0\x80\x80 \xc3\xa9";  // 😀 𠀀 é
  CreateDatabase("Distribuidora",
                 "create table T (ID integer not null primary key, V varchar(20) character set UNICODE_FSS,"
                 " W varchar(20) character set UNICODE_FSS);\ninsert into T values (1, " +
                     Bytes("UNICODE_FSS", text) + ", " + Bytes("UNICODE_FSS", "\xc3\xa9\xc3\xb1") + ");\ncommit;\n",
                 3, "UTF8");
  CreateDatabase("Distribuir", "create table T (ID integer not null primary key, V varchar(20) character set UTF8,"
                               " W varchar(20) character set WIN1252);");
  EXPECT_EQ(CopyError("T"), "");
  const auto copied = Rows("Distribuir", "select V, W from T");
  EXPECT_EQ(Hex(copied[0][0].second), Hex(text));
  EXPECT_EQ(Hex(copied[0][1].second), "E9F1");
  EXPECT_TRUE(Compare("T").Equal());
}

// Two source keys that the destination's key takes for one stop the table, which is rolled
// back, naming both keys and what made them one.
TEST_F(TExactCopyTest, KeysTheDestinationTakesForOneStopTheTable) {
  struct TCase {
    std::string sourceKey, destinationKey, collation;
    std::vector<std::string> keys;  // literals, in the source
    // What the error says: both keys and the key's comparison, or the server's refusal.
    std::string message;
  };
  const auto merged = [](size_t rows, std::string first, std::string second, std::string how) {
    return "Table T cannot be copied: the destination would hold " + std::to_string(rows - 1) + " of its " +
           std::to_string(rows) + " source rows, since its primary key compares " + how + "; the source rows with " +
           first + " and with " + second + " are one row there.";
  };
  const std::vector<TCase> cases = {
      {"varchar(10) character set UTF8", "varchar(10) character set UTF8", "collate UNICODE_CI",
       {"'abc'", "'x'", "'ABC'"}, merged(3, "CODIGO = 'abc'", "CODIGO = 'ABC'", "CODIGO in collation UNICODE_CI")},
      {"varchar(10) character set UTF8", "varchar(10) character set UTF8", "collate UNICODE_CI_AI",
       {"_utf8 x'C3A974C3A9'", "'ete'"},
       merged(2, "CODIGO = '\xc3\xa9t\xc3\xa9'", "CODIGO = 'ete'", "CODIGO in collation UNICODE_CI_AI")},
      // Blanks count in OCTETS, whose padding is NUL; in any other set they do not, and
      // the server refuses the second row as a key it already holds.
      {"varchar(10) character set OCTETS", "varchar(10) character set WIN1252", "", {"'a'", "'a  '"},
       "violation of PRIMARY or UNIQUE KEY constraint"},
      // A narrower key: the copy refuses to let the server round it.
      {"numeric(9,2)", "integer", "", {"1.25", "1.4", "7"},
       "The value 1.25 (NUMERIC(9,2)) would arrive as 1 in the destination column (INTEGER)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.destinationKey);
    End();
    Begin();
    std::string rows;
    for (size_t k = 0; k < c.keys.size(); ++k)
      rows += "insert into T values (" + c.keys[k] + ", " + std::to_string(k) + ");\n";
    CreateDatabase("Distribuidora", "create table T (CODIGO " + c.sourceKey + " not null primary key, N integer);\n" +
                                        rows + "commit;\n", 3, "UTF8");
    CreateDatabase("Distribuir", "create table T (CODIGO " + c.destinationKey + " not null " + c.collation +
                                     ", N integer, primary key (CODIGO));\ninsert into T values ('99', 99);\ncommit;\n",
                   3, "UTF8");
    const std::string error = CopyError("T");
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // Rolled back: the destination keeps only its own row.
    EXPECT_EQ(Rows("Distribuir", "select N from T").size(), 1u);
  }
}

double DoubleOf(const std::string& bytes) {
  double value = 0;
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

float FloatOf(const std::string& bytes) {
  float value = 0;
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

// An exact number arrives in a DOUBLE PRECISION or FLOAT column as its nearest value
// there, which the server's own reading of its digits misses; the comparison holds the
// copy to that value, bit for bit.
TEST_F(TExactCopyTest, ExactNumbersArriveInFloatingPointAsTheirNearestValue) {
  const std::string source =
      "create table T (ID integer not null primary key, B bigint, N4 numeric(18,4), N9 numeric(18,9), I integer,"
      " BF bigint);\n";
  CreateDatabase("Distribuidora", source +
                                      "insert into T values (1, 999999999999999999, 12345678901234.5678,"
                                      " 123456789.123456789, 2147483647, 16777217);\n"
                                      "insert into T values (2, 9223372036854775807, -0.0001, 0.000000001, -1,"
                                      " 33554435);\n"
                                      "insert into T values (3, -9223372036854775808, null, 0, 0, -16777217);\n"
                                      "commit;\n");
  CreateDatabase("Distribuir", "create table T (ID integer not null primary key, B double precision,"
                               " N4 double precision, N9 double precision, I double precision, BF float);");
  ASSERT_EQ(CopyError("T"), "");
  const auto rows = Rows("Distribuir", "select B, N4, N9, I, BF from T order by ID");
  ASSERT_EQ(rows.size(), 3u);
  const struct {
    size_t row, column;
    double expected;
  } doubles[] = {
      {0, 0, 0x1.bc16d674ec8p+59}, {0, 1, 0x1.674e79c5fe523p+43}, {0, 2, 0x1.d6f34547e6b75p+26},
      {0, 3, 2147483647.0},        {1, 0, 0x1p+63},                {1, 1, -0.0001},
      {1, 2, 1e-9},                {1, 3, -1.0},                  {2, 0, -0x1p+63},
  };
  for (const auto& d : doubles)
    EXPECT_EQ(std::bit_cast<uint64_t>(DoubleOf(rows[d.row][d.column].second)), std::bit_cast<uint64_t>(d.expected))
        << "row " << d.row << " column " << d.column << ": " << DoubleOf(rows[d.row][d.column].second);
  EXPECT_TRUE(rows[2][1].first);
  // Halfway between two floats, to the even one.
  EXPECT_EQ(FloatOf(rows[0][4].second), 0x1p+24f);
  EXPECT_EQ(FloatOf(rows[1][4].second), 0x1.000002p+25f);
  EXPECT_EQ(FloatOf(rows[2][4].second), -0x1p+24f);
  EXPECT_TRUE(Compare("T").Equal());

  // One unit in the last place off is a difference.
  RunSql("Distribuir", "update T set B = B + 128 where ID = 1; commit;");
  const TTableComparison comparison = Compare("T");
  EXPECT_EQ(comparison.changed, 1);
  ASSERT_EQ(comparison.differences.size(), 1u);
  EXPECT_EQ(comparison.differences[0].column, "B");
}

// Where one value is why the destination refuses a row, the error names its column after
// the server's own message: a text too long, a number out of range, a text that is no
// number. Names are exact: "codigo", CODIGO and "Codigo" are three columns.
TEST_F(TExactCopyTest, AValueTheDestinationRefusesIsNamedByItsColumn) {
  const std::string columns = "(\"codigo\" varchar(30), CODIGO integer not null primary key, \"Codigo\" varchar(10),"
                              " N integer)";
  CreateDatabase("Distribuidora", "create table T " + columns + ";\n"
                                  "insert into T values ('uno', 1, '1', 1);\n"
                                  "insert into T values ('dos', 2, '2', 2);\ncommit;\n");
  const struct {
    std::string destination, change, message, column;
  } cases[] = {
      {"(\"codigo\" varchar(5), CODIGO integer not null primary key, \"Codigo\" varchar(10), N integer)",
       "update T set \"codigo\" = 'veintitres caracteres!!' where CODIGO = 2", "string right truncation", "codigo"},
      {"(\"codigo\" varchar(30), CODIGO integer not null primary key, \"Codigo\" varchar(10), N smallint)",
       "update T set N = 100000 where CODIGO = 2", "numeric value is out of range", "N"},
      {"(\"codigo\" varchar(30), CODIGO integer not null primary key, \"Codigo\" integer, N integer)",
       "update T set \"Codigo\" = 'doce' where CODIGO = 2", "conversion error from string \"doce\"", "Codigo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    RunSql("Distribuidora", c.change + "; commit;");
    CreateDatabase("Distribuir", "create table T " + c.destination + ";");
    const std::string error = CopyError("T");
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_TRUE(error.ends_with("\r\nTable T, row with CODIGO = '2', column " + c.column)) << error;
    RunSql("Distribuidora", "update T set \"codigo\" = 'dos', \"Codigo\" = '2', N = 2 where CODIGO = 2; commit;");
    RunCommand("rm -f " + Folder() + "/Distribuir.fdb");
  }
}

// A row whose values together pass the server's limit on a statement copies: two pictures
// of 6 MB and a note of 9 MB in one row.
TEST_F(TExactCopyTest, ARowLargerThanAStatementCopies) {
  const std::string schema = "create table T (ID integer not null primary key, A blob sub_type binary not null,"
                             " B blob sub_type binary, NOTA blob sub_type text character set UTF8, N integer);\n";
  const auto blob = [](const char* type, int bytes, const std::string& pattern) {
    return "rpad(cast('' as blob sub_type " + std::string(type) + "), " + std::to_string(bytes) + ", " + pattern + ")";
  };
  CreateDatabase("Distribuidora", schema, 3, "UTF8");
  CreateDatabase("Distribuir", schema, 3, "UTF8");
  for (const char* file : {"/Distribuidora.fdb", "/Distribuir.fdb"}) RunCommand("gfix -write async " + Folder() + file);
  RunSql("Distribuidora", "insert into T values (1, " + blob("binary", 6 << 20, "x'00FF27'") + ", " +
                              blob("binary", 6 << 20, "x'0D0A5C'") + ", " +
                              blob("text", 9 << 20, "_utf8 x'" + std::string(62, '4') + "0DC3B1'") + ", 1);\n"
                              "insert into T values (2, x'01', null, 'corta', 2);\ncommit;\n");
  EXPECT_EQ(CopyError("T"), "");
  const std::string digest =
      "select ID, octet_length(A), hash(A), octet_length(B), hash(B), octet_length(NOTA), hash(NOTA), N from T"
      " order by ID";
  EXPECT_EQ(Rows("Distribuir", digest), Rows("Distribuidora", digest));
  EXPECT_EQ(Rows("Distribuir", "select ID from T").size(), 2u);
}

// Every set and collation a Spanish-speaking shop meets copies, as keys and as values, into
// a destination of the same set and collation and into one of UTF8: the column's set is
// its set whatever its collation. The same in the blocks of a slow link, where each
// statement goes as a literal to EXECUTE STATEMENT.
TEST_F(TExactCopyTest, EverySetAndCollationCopiesAsKeysAndValues) {
  struct TCase {
    std::string set, collation;
    std::vector<std::string> texts;  // UTF-8, each a character string of the set
  };
  const std::string spanish[] = {"\xc3\x91" "and\xc3\xba", "Nube", "jos\xc3\xa9", "Ni\xc3\xb1o"};
  const std::vector<TCase> cases = {
      {"UTF8", "UNICODE", {spanish[0], spanish[1], "\xf0\x9f\x98\x80"}},
      {"UTF8", "UNICODE_CI", {spanish[0], spanish[1], spanish[2]}},
      {"UTF8", "UNICODE_CI_AI", {spanish[0], spanish[1], spanish[2]}},
      {"WIN1252", "PXW_SPAN", {spanish[0], spanish[1], spanish[3], "\xe2\x82\xac"}},
      {"WIN1252", "WIN_PTBR", {spanish[0], spanish[1], "a\xc3\xa7\xc3\xa3o"}},
      {"ISO8859_1", "ES_ES", {spanish[0], spanish[1], spanish[3]}},
      {"ISO8859_1", "PT_BR", {spanish[0], spanish[1], "a\xc3\xa7\xc3\xa3o"}},
      {"WIN1251", "WIN1251", {"\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82", "Nube"}},
      {"WIN1250", "PXW_PLK", {"\xc5\x81\xc3\xb3" "d\xc5\xba", "Nube"}},
      {"KOI8R", "KOI8R_RU", {"\xd0\x9c\xd0\xb8\xd1\x80", "Nube"}},
      {"GBK", "GBK_UNICODE", {"\xe6\xb1\x89\xe5\xad\x97", "Nube"}},
      {"SJIS_0208", "SJIS_0208", {"\xe6\x97\xa5\xe6\x9c\xac", "Nube"}},
      {"NONE", "NONE", {"abc", "Nube"}},
      {"OCTETS", "OCTETS", {"abc", "Nube"}},
  };
  for (const TCase& c : cases) {
    for (const auto& [intoUtf8, executeEach] : {std::pair{false, false}, {true, false}, {false, true}}) {
      SCOPED_TRACE(c.set + " collate " + c.collation + (intoUtf8 ? " into UTF8" : "") +
                   (executeEach ? ", each statement executed" : ""));
      End();
      Begin();
      const auto table = [](const std::string& set, const std::string& collation) {
        return "create table T (K varchar(20) character set " + set + " not null primary key collate " + collation +
               ", V varchar(40) character set " + set + " collate " + collation + ", B blob sub_type text character set " +
               set + ", C char(12) character set " + set + " collate " + collation + ");\n";
      };
      std::string rows;
      for (size_t t = 0; t < c.texts.size(); ++t) {
        const std::string text = "_utf8 x'" + Hex(c.texts[t]) + "'";
        rows += "insert into T values (" + text + ", " + text + ", " + text + ", " + text + ");\n";
      }
      CreateDatabase("Distribuidora", table(c.set, c.collation) + rows + "commit;\n", 3, "UTF8");
      CreateDatabase("Distribuir", intoUtf8 ? table("UTF8", "UTF8") : table(c.set, c.collation), 3, "UTF8");
      ASSERT_EQ(CopyError("T", executeEach ? std::optional(ExecutedEach(4)) : std::nullopt), "");
      // Byte for byte in the same set; the same characters in UTF8.
      const std::string as = intoUtf8 ? "UTF8" : "OCTETS";
      const std::string read = "select cast(K as varchar(80) character set " + as + "), cast(V as varchar(160) character set " +
                               as + "), cast(B as blob sub_type text character set " + as +
                               "), cast(C as varchar(48) character set " + as + ") from T order by 1";
      const std::string readBack = "select cast(K as varchar(80) character set OCTETS), cast(V as varchar(160) character set"
                                   " OCTETS), cast(B as blob sub_type binary), cast(C as varchar(48) character set OCTETS)"
                                   " from T order by 1";
      const auto source = Rows("Distribuidora", read);
      ASSERT_EQ(source.size(), c.texts.size());
      auto copied = Rows("Distribuir", readBack);
      if (intoUtf8) {
        // A CHAR of another set is padded to its length in characters here too.
        for (auto& row : copied) row[3].second.erase(row[3].second.find_last_not_of(' ') + 1);
        auto expected = source;
        for (auto& row : expected) row[3].second.erase(row[3].second.find_last_not_of(' ') + 1);
        EXPECT_EQ(FirstDifference(expected, copied), "");
      } else {
        EXPECT_EQ(FirstDifference(source, copied), "");
      }
    }
  }
}

}  // namespace
}  // namespace pasaje::test
