// The comparison's verdict on tables nobody here wrote: keys in other sets and in
// collations whose order is not the order of bytes, keys equal under their collation in
// other bytes, values that reached the destination changed by a conversion, NONE and
// OCTETS destinations, CHAR into VARCHAR. Each case is copied by the program first
// where a copy can make it, then changed in the destination as the case says.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/copy_and_compare.h"
#include "support/hex.h"
#include "support/monitoring.h"

namespace pasaje::test {
namespace {

struct TCase;

class TComparisonTest : public TCopyAndCompareTest {
 protected:
  // Both databases made anew as the case says, the table copied where it says so and
  // changed in the destination, then compared: the verdict must be the case's.
  void ExpectVerdict(const TCase& c);
};

std::string Utf8(std::string_view text) { return "_utf8 x'" + Hex(text) + "'"; }

const std::string kEnye = "\xc3\x91", kEnyeSmall = "\xc3\xb1", kAAcute = "\xc3\xa1", kEuro = "\xe2\x82\xac";

struct TCase {
  std::string what;
  std::string source, destination;  // each table T's declaration and rows
  bool copy = true;                 // copied by the program before `change`
  std::string change;               // then made in the destination
  int64_t equal = 0, missing = 0, changed = 0, destinationOnly = 0;
  std::string difference;  // the column of the first difference, when there is one
};

void TComparisonTest::ExpectVerdict(const TCase& c) {
  End();
  Begin();
  CreateDatabase("Distribuidora", c.source, 3, "UTF8");
  CreateDatabase("Distribuir", c.destination, 3, "UTF8");
  if (c.copy) {
    ASSERT_EQ(CopyError("T"), "");
  }
  if (!c.change.empty()) RunSql("Distribuir", "set names utf8;\n" + c.change + "\ncommit;");
  const TTableComparison result = Compare("T");
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.equal, c.equal);
  EXPECT_EQ(result.missing, c.missing);
  EXPECT_EQ(result.changed, c.changed);
  EXPECT_EQ(result.destinationOnly, c.destinationOnly);
  if (!c.difference.empty()) {
    ASSERT_FALSE(result.differences.empty());
    EXPECT_EQ(result.differences.front().column, c.difference);
  }
}

// Keys with three values in both databases, each in its own set and collation.
TCase Keys(const std::string& what, const std::string& sourceKey, const std::string& destinationKey,
           const std::vector<std::string>& keys) {
  std::string rows;
  for (size_t k = 0; k < keys.size(); ++k)
    rows += "insert into T values (" + Utf8(keys[k]) + ", " + std::to_string(k) + ");\n";
  // A collation follows the column's constraints.
  const auto column = [](const std::string& key) {
    const size_t collate = key.find(" collate ");
    if (collate == std::string::npos) return key + " not null primary key";
    return key.substr(0, collate) + " not null primary key" + key.substr(collate);
  };
  TCase c{what, "create table T (K " + column(sourceKey) + ", N integer);\n" + rows + "commit;\n",
          "create table T (K " + column(destinationKey) + ", N integer);\n", true, "", 0, 0, 0, 0, ""};
  c.equal = static_cast<int64_t>(keys.size());
  return c;
}

TEST_F(TComparisonTest, RowsMatchAsTheDestinationsKeyMatchesThem) {
  const std::vector<std::string> spanish = {kAAcute, "b", kEnye};
  std::vector<TCase> cases = {
      Keys("WIN1252 keys into UTF8", "varchar(10) character set WIN1252", "varchar(10) character set UTF8", spanish),
      Keys("UTF8 keys into WIN1252", "varchar(10) character set UTF8", "varchar(10) character set WIN1252", spanish),
      Keys("UNICODE_CI", "varchar(10) character set UTF8 collate UNICODE_CI",
           "varchar(10) character set UTF8 collate UNICODE_CI", {"a", "B", "c"}),
      Keys("UNICODE_CI_AI", "varchar(10) character set UTF8 collate UNICODE_CI_AI",
           "varchar(10) character set UTF8 collate UNICODE_CI_AI", {"a", "B", "c" + kAAcute}),
      Keys("UNICODE", "varchar(10) character set UTF8 collate UNICODE",
           "varchar(10) character set UTF8 collate UNICODE", {"a", "B", kAAcute}),
      Keys("ES_ES", "varchar(10) character set ISO8859_1 collate ES_ES",
           "varchar(10) character set ISO8859_1 collate ES_ES", {kEnyeSmall, "o", "N"}),
      Keys("PT_BR", "varchar(10) character set ISO8859_1 collate PT_BR",
           "varchar(10) character set ISO8859_1 collate PT_BR", {"a\xc3\xa7\xc3\xa3o", "b", "A"}),
      Keys("WIN_PTBR", "varchar(10) character set WIN1252 collate WIN_PTBR",
           "varchar(10) character set WIN1252 collate WIN_PTBR", {"a\xc3\xa7\xc3\xa3o", "b", "A"}),
      Keys("PXW_SPAN", "varchar(10) character set WIN1252 collate PXW_SPAN",
           "varchar(10) character set WIN1252 collate PXW_SPAN", {kEnyeSmall, "o", "N", kEuro}),
      Keys("ES_ES into UNICODE_CI", "varchar(10) character set ISO8859_1 collate ES_ES",
           "varchar(10) character set UTF8 collate UNICODE_CI", {kEnyeSmall, "o", "N"}),
      Keys("CHAR keys into VARCHAR keys", "char(4) character set WIN1252", "varchar(10) character set UTF8",
           {"a", kEnye}),
  };
  // Equal under the destination's collation, other bytes: one row, its key different.
  TCase caseless = Keys("a key of other case in UNICODE_CI", "varchar(10) character set UTF8 collate UNICODE_CI",
                        "varchar(10) character set UTF8 collate UNICODE_CI", {"a", "B", "c"});
  caseless.change = "update T set K = 'A' where K = 'a';";
  caseless.equal = 2, caseless.changed = 1, caseless.difference = "K";
  cases.push_back(caseless);
  TCase accent = Keys("a key without its accent in UNICODE_CI_AI", "varchar(10) character set WIN1252",
                      "varchar(10) character set UTF8 collate UNICODE_CI_AI", {kAAcute, "b"});
  accent.change = "update T set K = 'a' where N = 0;";
  accent.equal = 1, accent.changed = 1, accent.difference = "K";
  cases.push_back(accent);
  // Missing and only in the destination, in a collation of its own order.
  TCase missing = Keys("a row missing, another only in the destination", "varchar(10) character set ISO8859_1 collate ES_ES",
                       "varchar(10) character set ISO8859_1 collate ES_ES", {kEnyeSmall, "o", "N"});
  missing.change = "delete from T where N = 1; insert into T values ('z', 9);";
  missing.equal = 2, missing.missing = 1, missing.destinationOnly = 1;
  cases.push_back(missing);

  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectVerdict(c);
  }
}

// A key of two columns in a caseless collation, over many ranges of keys, with many rows
// only in the destination between the source's keys, one row missing and one key in
// other case.
TEST_F(TComparisonTest, CompositeKeysInACollationMatchAcrossManyRanges) {
  const std::string table =
      "create table T (A integer not null, K varchar(20) character set UTF8 not null collate UNICODE_CI,"
      " N integer, constraint PK_T primary key (A, K));\n";
  const auto fill = [](int rows, const std::string& suffix, const std::string& n) {
    return "set term ^;\nexecute block as declare i integer = 0; begin while (i < " + std::to_string(rows) +
           ") do begin insert into T values (mod(:i, 3), 'k' || :i || '" + suffix + "', " + n +
           "); i = i + 1; end end^\nset term ;^\ncommit;\n";
  };
  CreateDatabase("Distribuidora", table + fill(1200, "", ":i"), 3, "UTF8");
  CreateDatabase("Distribuir", table, 3, "UTF8");
  ASSERT_EQ(CopyError("T"), "");
  RunSql("Distribuir", fill(3000, "x", "-1") + "delete from T where N = 5; update T set K = upper(K) where N = 7; commit;");
  const TTableComparison result = Compare("T");
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.equal, 1198);
  EXPECT_EQ(result.missing, 1);
  EXPECT_EQ(result.changed, 1);
  EXPECT_EQ(result.destinationOnly, 3000);
  ASSERT_EQ(result.differences.size(), 2u);
  for (const TDifference& difference : result.differences) {
    if (difference.column.empty()) {
      EXPECT_EQ(difference.key, "A = '2' and K = 'k5'");
    } else {
      EXPECT_EQ(difference.key, "A = '1' and K = 'k7'");
      EXPECT_EQ(difference.column, "K");
      EXPECT_EQ(difference.destination, "'K7'");
    }
  }
}

// Counts what a reading tells its data link: once a row, and once more at their end.
struct TTicks : TDataLink {
  void DataChange() override { ++count; }
  int64_t count = 0;
};

// The comparison of table T in `parts` as --verify makes it, with what tells which
// reading gave its verdict: the ticks of its reading of the source rows (one reading of
// the table: a tick a row and one more), and the rows of T its attachment to the source
// read, as the source counts them.
struct TPartedComparison {
  TTableComparison result;
  int64_t ticks = 0;
  int64_t sourceRowsRead = 0;
};
TPartedComparison CompareInParts(const TSettings& settings, size_t parts) {
  TConnection origen("Distribuidora"), destino("Distribuir");
  origen.SetCredentials(settings.origen);
  destino.SetCredentials(settings.destino);
  origen.Open();
  destino.Open();
  TPartedComparison compared;
  TTicks ticks;
  {
    TTableComparer comparer(origen, destino);
    comparer.SetParts(parts);
    comparer.SetDataLink(&ticks);
    compared.result = comparer.Compare("T", 20);
  }
  compared.ticks = ticks.count;
  compared.sourceRowsRead = RowsRead(origen, "T");
  return compared;
}

// A table keyed by one integer column, read in parts over the source's range of keys as
// over a slow link: the verdict and the differences, in key order, are those of the table
// read whole, whatever the parts hold: keys at the type's ends, parts left empty, rows
// only in the destination beyond the source's least and greatest keys. The parts give
// that verdict themselves, reading each source row once after the count that cut the
// range; only where the server's index keeps -2^63 out of its place (FB 3), so that no
// part can find it, do their rows go to be looked up one range at a time instead.
TEST_F(TComparisonTest, IntegerKeysReadInPartsGiveTheVerdictOfTheWholeTable) {
  std::vector<std::string> thirds;
  for (int k = -30; k <= 90; k += 3) thirds.push_back(std::to_string(k));
  const struct {
    std::string what, type;
    std::vector<std::string> keys;  // of the source
    std::string change;             // made in the destination after the copy
    int64_t equal, missing, changed, destinationOnly;
    bool lookedUp;  // the parts cannot hold every row: the rows are looked up after them
  } cases[] = {
      {"differences in every part and beyond the source's keys", "integer", thirds,
       "delete from T where K in (-30, 45); update T set N = -1 where K in (0, 3, 90);"
       " insert into T values (-100, 0); insert into T values (1000, 0); insert into T values (1, 0);",
       36, 2, 3, 3, false},
      // FB 3's index puts -2^63 between -1 and 0, where no range of keys finds it.
      {"keys at the type's ends", "bigint", {"-9223372036854775808", "-1", "0", "9223372036854775807"},
       "update T set N = -1 where K = 9223372036854775807; delete from T where K = -9223372036854775808;", 2, 1, 1, 0,
       true},
      {"-2^63 only in the destination", "bigint", {"-1", "0", "5", "100"},
       "insert into T values (-9223372036854775808, 0);", 4, 0, 0, 1, true},
      {"most parts empty", "smallint", {"-32768", "32767"}, "insert into T values (0, 0);", 2, 0, 0, 1, false},
      {"one row", "integer", {"7"}, "update T set N = 1;", 0, 0, 1, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    End();
    Begin();
    const std::string table = "create table T (K " + c.type + " not null primary key, N integer);\n";
    std::string inserts;
    for (size_t k = 0; k < c.keys.size(); ++k)
      inserts += "insert into T values (" + c.keys[k] + ", " + std::to_string(k) + ");\n";
    CreateDatabase("Distribuidora", table + inserts + "commit;\n");
    CreateDatabase("Distribuir", table);
    ASSERT_EQ(CopyError("T"), "");
    RunSql("Distribuir", c.change + "\ncommit;");
    const TTableComparison whole = Compare("T");
    EXPECT_EQ(whole.equal, c.equal);
    EXPECT_EQ(whole.missing, c.missing);
    EXPECT_EQ(whole.changed, c.changed);
    EXPECT_EQ(whole.destinationOnly, c.destinationOnly);
    const auto rows = static_cast<int64_t>(c.keys.size());
    for (const size_t parts : {2, 3, 7}) {
      SCOPED_TRACE(std::to_string(parts) + " parts");
      const TPartedComparison compared = CompareInParts(EmbeddedSettings(), parts);
      const TTableComparison& parted = compared.result;
      // Counted to cut the range, then read in the parts (a part that ends at a key may
      // touch that row too); looked up, the rows are read and told once more.
      EXPECT_GE(compared.sourceRowsRead, 2 * rows);
      if (c.lookedUp)
        EXPECT_GT(compared.ticks, rows + 1);
      else
        EXPECT_EQ(compared.ticks, rows + 1);
      EXPECT_EQ(parted.error + parted.failure, "");
      EXPECT_EQ(parted.equal, whole.equal);
      EXPECT_EQ(parted.missing, whole.missing);
      EXPECT_EQ(parted.changed, whole.changed);
      EXPECT_EQ(parted.destinationOnly, whole.destinationOnly);
      ASSERT_EQ(parted.differences.size(), whole.differences.size());
      for (size_t d = 0; d < whole.differences.size(); ++d)
        EXPECT_EQ(parted.differences[d].key + " " + parted.differences[d].column,
                  whole.differences[d].key + " " + whole.differences[d].column);
    }
  }
}

TEST_F(TComparisonTest, DestinationValuesAreComparedWithWhatTheCopyCarries) {
  const auto table = [](const std::string& column) {
    return "create table T (ID integer not null primary key, V " + column + ");\n";
  };
  const auto row = [](const std::string& value) { return "insert into T values (1, " + value + ");\ncommit;\n"; };
  const std::vector<TCase> cases = {
      {"UTF8 in a NONE column, the same bytes", table("varchar(20) character set UTF8") + row(Utf8("Men\xc3\xba " + kEuro)),
       table("varchar(20) character set NONE"), true, "", 1, 0, 0, 0, ""},
      {"OCTETS CHAR of other lengths", table("char(4) character set OCTETS") + row("x'42'"),
       table("char(8) character set OCTETS"), true, "", 1, 0, 0, 0, ""},
      {"CHAR into VARCHAR, as the copy wrote it", table("char(6) character set WIN1252") + row("'ab'"),
       table("varchar(10) character set UTF8"), true, "", 1, 0, 0, 0, ""},
      {"CHAR into VARCHAR, its padding removed after", table("char(6) character set WIN1252") + row("'ab'"),
       table("varchar(10) character set UTF8"), true, "update T set V = trim(trailing from V);", 0, 0, 1, 0, "V"},
      {"VARCHAR into CHAR of another set", table("varchar(6) character set UTF8") + row(Utf8(kAAcute + "b")),
       table("char(10) character set WIN1252"), true, "", 1, 0, 0, 0, ""},
      {"WIN1251 into UTF8", table("varchar(20) character set WIN1251") + row(Utf8("\xd0\x9f\xd1\x80\xd0\xb8")),
       table("varchar(20) character set UTF8"), true, "", 1, 0, 0, 0, ""},
      {"a character changed by a conversion", table("varchar(20) character set UTF8") + row(Utf8(kEuro)),
       table("varchar(20) character set UTF8"), true, "update T set V = _win1252 x'80' || '';", 1, 0, 0, 0, ""},
      {"undefined bytes that arrived as NULs", table("varchar(20) character set WIN1252") + row("_win1252 x'818D8F909D'"),
       table("varchar(20) character set UTF8") + row("_utf8 x'0000000000'"), false, "", 0, 0, 1, 0, "V"},
      {"a character outside the basic plane that arrived as another",
       table("varchar(20) character set UNICODE_FSS") + row("_unicode_fss x'F09F9880'"),
       table("varchar(20) character set UTF8") + row("_utf8 x'EFBFBD'"), false, "", 0, 0, 1, 0, "V"},
      {"another case in a caseless collation", table("varchar(20) character set UTF8") + row("'Casa'"),
       table("varchar(20) character set UTF8 collate UNICODE_CI"), true, "update T set V = 'casa';", 0, 0, 1, 0,
       "V"},
      {"an exact number in DOUBLE PRECISION", table("numeric(18,0)") + row("999999999999999999"),
       table("double precision"), true, "", 1, 0, 0, 0, ""},
      {"one unit off in DOUBLE PRECISION", table("numeric(18,0)") + row("999999999999999999"),
       table("double precision") + row("9.99999999999999872e17"), false, "", 0, 0, 1, 0, "V"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectVerdict(c);
  }
}

TEST_F(TComparisonTest, AMissingTableIsNamedOnTheSideItIsMissing) {
  const struct {
    std::string source, destination, error;
  } cases[] = {
      {"create table T (ID integer not null primary key);", "", "the table is missing in the destination"},
      {"", "create table T (ID integer not null primary key);", "the table is missing in the source"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    End();
    Begin();
    CreateDatabase("Distribuidora", c.source);
    CreateDatabase("Distribuir", c.destination);
    const TTableComparison result = Compare("T");
    EXPECT_EQ(result.error, c.error);
    EXPECT_FALSE(result.Equal());
  }
}

}  // namespace
}  // namespace pasaje::test
