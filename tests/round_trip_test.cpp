/*
 * Copies a table RT from the database Distribuidora to Distribuir with TModulo and checks that
 * every field arrives with the same null flag or the same raw bytes. A test first creates both
 * databases, the source with rows made in SQL and the destination with the empty table, then calls
 * Copy, then reads each side with Read into a map keyed by ID. The row count is checked before the
 * fields, so that a source script that stopped early cannot pass as a small successful copy. The
 * first test goes on to insert the nearest decimal texts of some doubles itself, to compare what
 * the server makes of them with what ServerReadsDouble predicts.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "UModulo.h"
#include "db_error.h"
#include "server_double.h"
#include "support/firebird_fixture.h"
#include "value_text.h"

namespace pasaje::test {
namespace {

// One column of every kind the value text knows.
const char* const kTable =
    "create table RT (ID integer not null primary key,"
    " SI smallint, I integer, BI bigint,"
    " N42 numeric(4,2), N92 numeric(9,2), N95 numeric(9,5), N184 numeric(18,4), N186 numeric(18,6),"
    " D double precision, F float,"
    " DT date, TM time, TS timestamp,"
    " C char(10), V varchar(300), TB blob sub_type text, BB blob sub_type binary, B boolean);\n";

// The WIN1252 characters from the blank up, without the five codes the character set leaves undefined.
std::string Win1252Letters() {
  // The delete code 0x7F is skipped as well, so the 224 codes from 0x20 to 0xFF less six leave 218
  // bytes. They fit V varchar(300), and the substr(0, 300) in the first test takes them all.
  std::string letters;
  for (int code = 0x20; code <= 0xFF; ++code)
    if (code != 0x81 && code != 0x8D && code != 0x8F && code != 0x90 && code != 0x9D && code != 0x7F)
      letters += static_cast<char>(code);
  return letters;
}

// Doubles each apostrophe, without which the one among the WIN1252 letters would end the literal
// early. For example, O'Brien becomes 'O''Brien'.
std::string SqlText(const std::string& text) {
  std::string literal = "'";
  for (char c : text) {
    literal += c;
    if (c == '\'') literal += '\'';
  }
  return literal + "'";
}

// Copy and Read know the table only by the name RT, so a test may define its other columns as it
// likes, as the dialect 1 test does. ID must stay the first column and an integer, because Read
// takes the key from there.
class TRoundTripTest : public TFirebirdTest {
 protected:
  // Copies RT with the program's own copy and returns the raw values of both sides by ID.
  void Copy() {
    // PasarTabla runs between DataModuleCreate and DataModuleDestroy. Read then looks through a
    // connection of its own, so it sees only what the copy has committed.
    TModulo modulo(EmbeddedSettings());
    modulo.DataModuleCreate();
    modulo.PasarTabla("RT");
    modulo.DataModuleDestroy();
  }

  using TRows = std::map<int, std::vector<TField>>;
  // The fields in rows refer to bytes held in storage, so the two must live and move together.
  // Each string has its own allocation because a vector of plain strings would move the short ones
  // when it grows, and the references to them would dangle.
  struct TSide {
    TRows rows;
    std::vector<std::unique_ptr<std::string>> storage;
  };

  // Reads either database with the source's credentials, in a read-only snapshot.
  TSide Read(const std::string& database) {
    TConnection connection(database);
    connection.SetCredentials(EmbeddedSettings().origen);
    TTransaction transaction(connection, kReadOnlySnapshotNoWait);
    TQuery query(connection, transaction);
    query.SetSQL("select * from RT");
    TSide side;
    for (query.Open(); !query.Eof(); query.Next()) {
      std::vector<TField> row = query.Fields();
      for (TField& field : row) {
        // Keep the bytes beyond the next fetch.
        side.storage.push_back(std::make_unique<std::string>(field.value.bytes));
        // The copy is made first and the field is then pointed at it; after this the row no longer
        // depends on the query's buffers.
        field.value.bytes = *side.storage.back();
      }
      int id;
      // The value is the raw four bytes of the integer, not text. It has to be taken before the
      // row is moved away on the next line.
      std::memcpy(&id, row[0].value.bytes.data(), sizeof id);
      // ID is the primary key, so no row replaces another and the size of the map is the number of
      // rows in the table.
      side.rows[id] = std::move(row);
    }
    return side;
  }
};

TEST_F(TRoundTripTest, EveryKindReadsBackAsTheSameRawValue) {
  const std::string letters = Win1252Letters();
  // All 256 byte values as 512 hexadecimal digits, for the x'' literal of row 20; byte 39, the
  // apostrophe, gives "27". The pair has room for two digits and the closing NUL.
  std::string hex;
  for (int byte = 0; byte < 256; ++byte) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", byte);
    hex += pair;
  }
  // The ID ranges must not overlap: 0 to 27 for the single cases, 1000 to 3999 for the random
  // doubles, 5001 to 8000 for the computed ones, and bands around 20000, 30000 and 40000 for the
  // powers of two, which start 1074 below those numbers. Rows 4 and 5 fill the integer behind each
  // NUMERIC past its declared digits: 327.67 in N42 is 32767 in a smallint. The random exponents
  // run from -322 to 308 with a factor of at most one half, so nothing overflows.
  const std::string rows =
      "insert into RT (ID, SI, I, BI) values (1, -32768, -2147483648, -9223372036854775808);"
      "insert into RT (ID, SI, I, BI) values (2, 32767, 2147483647, 9223372036854775807);"
      "insert into RT (ID, SI, I, BI, N42, N92, N95) values (3, 0, 0, 0, 0, 0, 0);"
      "insert into RT (ID, N42, N92, N95, N184, N186) values (4, 327.67, 21474836.47, 21474.83647,"
      " 922337203685477.5807, 9223372036854.775807);"
      "insert into RT (ID, N42, N92, N95, N184, N186) values (5, -327.68, -21474836.48, -21474.83648,"
      " -922337203685477.5808, -9223372036854.775808);"
      "insert into RT (ID, N42, N92, N95, N184, N186) values (6, -0.01, -0.01, -0.00001, -0.01, 1000000000);"
      "insert into RT (ID, D, F) values (7, 0.1e0 + 0.2e0, 0.1);"
      "insert into RT (ID, D) values (8, 123456789.12345679e0);"
      "insert into RT (ID, D) values (9, 1.7976931348623157e308);"
      "insert into RT (ID, D, F) values (10, -2.5e-7, -3.4e38);"
      "insert into RT (ID, D) values (11, 1e15);"
      "insert into RT (ID, D) values (12, 1e-4);"
      "insert into RT (ID, D, F) values (13, -0.0e0, 1.17549435e-38);"
      "insert into RT (ID, DT, TM, TS) values (14, '0001-01-01', '00:00:00.0001', '0001-01-01 00:00:00');"
      "insert into RT (ID, DT, TM, TS) values (15, '9999-12-31', '23:59:59.9999', '9999-12-31 23:59:59.9999');"
      "insert into RT (ID, DT, TM, TS) values (16, '2026-03-05', '10:30:00', '2026-03-05 00:00:00.0001');"
      "insert into RT (ID, C, V, B) values (17, 'ab', " + SqlText(letters.substr(0, 300)) + ", true);"
      "insert into RT (ID, C, V, TB, B) values (18, '''x''', " + SqlText("'O'Brien'' '") +
      ", cast(rpad('', 20000, 'Línea con ''comillas'', ¿? y :param; ') as blob sub_type text), false);"
      "insert into RT (ID, V, TB) values (19, 'a' || ascii_char(10) || 'b' || ascii_char(13) || 'c' ||"
      " ascii_char(13) || ascii_char(10) || 'd  ', 'fin con blancos   ');"
      "insert into RT (ID, BB) values (20, cast(x'" + hex + "' as blob sub_type binary));"
      "insert into RT (ID, V) values (21, '?:x :y ? \\ \\''');"
      "insert into RT (ID) values (22);"
      // The smallest subnormal, the largest subnormal, the smallest normal, the most negative double.
      "insert into RT (ID, D) values (23, power(2e0, -1074));"
      "insert into RT (ID, D) values (24, power(2e0, -1022) - power(2e0, -1074));"
      "insert into RT (ID, D) values (25, power(2e0, -1022));"
      "insert into RT (ID, D) values (26, -1.7976931348623157e308);"
      // 0.051492776936758036, which no digit string gives the server exactly.
      "insert into RT (ID, D) values (27, 3710445616394489 * power(2e0, -56));"
      "commit;"
      "set term ^;"
      // Doubles computed by the server itself: random ones over the whole range, subnormals
      // included; quotients, roots and exponentials; every power of two and its neighbours.
      "execute block as declare n integer = 0; begin"
      "  while (n < 3000) do begin"
      "    insert into RT (ID, D) values (1000 + :n,"
      "      (rand() - 0.5) * power(10e0, cast(rand() * 630 as integer) - 322));"
      "    n = n + 1;"
      "  end"
      "  n = 1;"
      "  while (n <= 1000) do begin"
      "    insert into RT (ID, D, F) values (5000 + :n, :n / 7e0, 1e0 / :n);"
      "    insert into RT (ID, D, F) values (6000 + :n, sqrt(:n), -exp(:n / 25e0));"
      "    insert into RT (ID, D) values (7000 + :n, exp(-:n / 1.5e0));"
      "    n = n + 1;"
      "  end"
      "  n = -1074;"
      "  while (n <= 1023) do begin"
      "    insert into RT (ID, D) values (20000 + :n, power(2e0, :n));"
      "    insert into RT (ID, D) values (30000 + :n, power(2e0, :n) * (1 - power(2e0, -53)));"
      "    insert into RT (ID, D) values (40000 + :n, -power(2e0, :n) * (1 + power(2e0, -52)));"
      "    n = n + 1;"
      "  end"
      " end^"
      "set term ;^"
      "commit;";
  CreateDatabase("Distribuidora", std::string(kTable) + rows);
  // NEAREST lives only in the destination and stays empty during the copy; the second half of the
  // test fills it.
  CreateDatabase("Distribuir", std::string(kTable) +
                                   "create table NEAREST (ID integer not null primary key, D double precision);");
  Copy();

  const TSide source = Read("Distribuidora");
  const TSide copied = Read("Distribuir");
  // 27 single rows, 3000 random ones, three for each n from 1 to 1000, and three for each exponent
  // from -1074 to 1023, which are 2098 exponents: 12,321 rows.
  ASSERT_EQ(source.rows.size(), 27u + 3000u + 3000u + 3u * 2098u);
  ASSERT_EQ(copied.rows.size(), source.rows.size());
  std::map<int, double> withoutExactText;
  for (const auto& [id, row] : source.rows) {
    // A missing ID makes at() throw and the test fail. As the counts are equal, finding every
    // source ID also means that the destination has no extra ones.
    const auto& other = copied.rows.at(id);
    for (size_t column = 0; column < row.size(); ++column) {
      const FieldData& expected = row[column].value;
      const FieldData& actual = other[column].value;
      ASSERT_EQ(actual.isNull, expected.isNull) << "ID " << id << " " << row[column].name;
      // Bytes are compared rather than numbers, because == would take -0.0 and 0.0 for the same
      // double.
      EXPECT_EQ(actual.bytes, expected.bytes) << "ID " << id << " " << row[column].name << " text "
                                              << ValueText(expected, 3);
      if (expected.kind == FieldKind::Double && !expected.isNull) {
        double value;
        std::memcpy(&value, expected.bytes.data(), sizeof value);
        std::string text;
        // Collects the doubles for which AppendDoubleText reports that it has no exact text, for
        // the check against the server below.
        if (!AppendDoubleText(text, value)) withoutExactText[id] = value;
      }
    }
  }
  // Rows 23 and 27 are known members of that group, so the check below never runs over an empty
  // map.
  ASSERT_EQ(withoutExactText.count(23), 1u);
  ASSERT_EQ(withoutExactText.count(27), 1u);

  // Why those went as expressions, checked against the server: the nearest text of each is
  // read as the client's model predicts (as another double), or refused where it predicts so.
  TConnection connection("Distribuir");
  connection.SetCredentials(EmbeddedSettings().destino);
  // The inserts and the query share this transaction, so the query sees the new rows before they
  // are committed.
  TTransaction transaction(connection, kReadCommittedNoWait);
  TStatement statement(connection, transaction);
  TQuery query(connection, transaction);
  connection.Open();
  transaction.StartTransaction();
  std::map<int, double> predicted;
  for (const auto& [id, value] : withoutExactText) {
    const std::string text = DoubleText(value);
    double read = 0;
    const bool readable = ServerReadsDouble(text, read);
    if (readable) predicted[id] = read;
    // The text goes in as a quoted string, which leaves its conversion to a double to the server.
    statement.SetSQL("insert into NEAREST (ID, D) values (" + std::to_string(id) + ", '" + text + "')");
    // Both outcomes are checked: an accepted text must have been predicted readable, a refused one
    // unreadable. A refused insert undoes only itself, so the loop carries on in the same
    // transaction.
    try {
      statement.ExecQuery();
      EXPECT_TRUE(readable) << "the server reads " << text;
    } catch (const EDatabaseError& error) {
      EXPECT_FALSE(readable) << "the server refuses " << text << ": " << error.what();
    }
  }
  query.SetSQL("select ID, D from NEAREST");
  size_t checked = 0;
  for (query.Open(); !query.Eof(); query.Next(), ++checked) {
    int id;
    double value;
    std::memcpy(&id, query.Fields()[0].value.bytes.data(), sizeof id);
    std::memcpy(&value, query.Fields()[1].value.bytes.data(), sizeof value);
    // Must come before predicted[id], which would add a zero for an unknown ID and change the size
    // compared after the loop.
    ASSERT_EQ(predicted.count(id), 1u) << id;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(predicted[id]))
        << "ID " << id << ": " << DoubleText(withoutExactText[id]);
  }
  query.Close();
  // Each row found was predicted, so equal counts mean that no predicted row is missing either.
  EXPECT_EQ(checked, predicted.size());
  transaction.Commit();
  connection.Close();
}

TEST_F(TRoundTripTest, ValuesPastTheLiteralLimitArriveByteForByte) {
  // Rows 1 and 2 stand on either side of the limit, at 65,535 and 65,536 bytes. In row 4 the loop
  // adds 16 bytes a round and fills the 32,000 exactly after 2000 rounds; the cut to 31,997 gives
  // a period that is no multiple of a power of two, so a piece put in the wrong place would show.
  // Row 5 is all apostrophes, which a quoted literal has to double.
  const std::string rows =
      "set term ^;"
      "execute block as"
      "  declare every varchar(256) character set octets = '';"
      "  declare i integer = 0;"
      "  declare random varchar(32000) character set octets = '';"
      " begin"
      "  while (i < 256) do begin every = every || ascii_char(i); i = i + 1; end"
      "  insert into RT (ID, BB) values (1, rpad(cast('' as blob sub_type binary), 65535, :every));"
      "  insert into RT (ID, BB) values (2, rpad(cast('' as blob sub_type binary), 65536, :every));"
      "  insert into RT (ID, BB) values (3, rpad(cast('' as blob sub_type binary), 204800, :every));"
      // A picture of 3 MB: random bytes, 31,997 of them over and over.
      "  while (char_length(random) < 32000) do random = random || gen_uuid();"
      "  insert into RT (ID, BB) values (4, rpad(cast('' as blob sub_type binary), 3072000, left(:random, 31997)));"
      "  insert into RT (ID, TB) values (5, rpad(cast('' as blob sub_type text), 70000, ''''));"
      "  insert into RT (ID, TB) values (6, rpad(cast('' as blob sub_type text), 100000,"
      "    'Línea con ''comillas'' y €' || ascii_char(13) || ascii_char(10) || 'sólo LF' || ascii_char(10)"
      "    || 'sólo CR' || ascii_char(13)));"
      // The longest literal in a text column, and one byte more of apostrophes in a binary one.
      "  insert into RT (ID, TB, BB) values (7, rpad(cast('' as blob sub_type text), 65535, 'ab'),"
      "    rpad(cast('' as blob sub_type binary), 65536, x'27'));"
      " end^"
      "set term ;^"
      "commit;";
  CreateDatabase("Distribuir", kTable);
  // Each join of the pieces writes a blob: without waiting for the disk at every page.
  RunCommand("gfix -write async " + Folder() + "/Distribuir.fdb");
  CreateDatabase("Distribuidora", std::string(kTable) + rows);
  Copy();

  const TSide source = Read("Distribuidora");
  const TSide copied = Read("Distribuir");
  ASSERT_EQ(source.rows.size(), 7u);
  ASSERT_EQ(copied.rows.size(), source.rows.size());
  // The column and length that each source row must have, so that a value cut short while the
  // source was being filled is not taken for a good copy.
  const std::map<int, std::pair<std::string, size_t>> sizes = {
      {1, {"BB", 65535}}, {2, {"BB", 65536}}, {3, {"BB", 204800}}, {4, {"BB", 3072000}},
      {5, {"TB", 70000}}, {6, {"TB", 100000}}, {7, {"TB", 65535}}};
  for (const auto& [id, row] : source.rows) {
    const auto& other = copied.rows.at(id);
    for (size_t column = 0; column < row.size(); ++column) {
      const TField& field = row[column];
      if (field.name == sizes.at(id).first) {
        ASSERT_EQ(field.value.bytes.size(), sizes.at(id).second) << "ID " << id;
      }
      ASSERT_EQ(other[column].value.isNull, field.value.isNull) << "ID " << id << " " << field.name;
      // EXPECT_TRUE on the comparison keeps a failure from printing both values, which reach 3 MB.
      EXPECT_TRUE(other[column].value.bytes == field.value.bytes) << "ID " << id << " " << field.name;
    }
  }
  // Every byte value, NUL and apostrophe included, all through the 200 KB value.
  const TField& every = source.rows.at(3)[17];
  ASSERT_EQ(every.name, "BB");
  // 204,800 is 800 times 256, so the value ends on a complete cycle and its last 256 bytes equal
  // its first.
  EXPECT_EQ(every.value.bytes.substr(204800 - 256), every.value.bytes.substr(0, 256));
  EXPECT_EQ(std::set<char>(every.value.bytes.begin(), every.value.bytes.end()).size(), 256u);
}

// On dialect 1 a NUMERIC or DECIMAL of more than nine digits is a double with a
// scale, and the server stores the whole double it computes.
TEST_F(TRoundTripTest, DialectOneDecimalsStoredAsDoublesReadBackBitForBit) {
  const char* table = "create table RT (ID integer not null primary key, P numeric(15,2), Q numeric(18,4));\n";
  // For n = 1 the second insert stores 0.005 in P and -0.00005 in Q, each half of the last place.
  // The IDs are 0, 1 to 2000, 10001 to 12000, 20001 and 20002, which makes 4003 rows.
  const std::string rows =
      "set term ^;"
      "execute block as declare n integer = 1; begin"
      "  while (n <= 2000) do begin"
      // Prices and costs as a price list computes them; odd multiples of half the
      // last place, which lie halfway between two values of the scale.
      "    insert into RT values (:n, :n * 12.3456 / 7 * iif(mod(:n, 3) = 0, -1, 1),"
      "      (99 + mod(:n * 7919, 4999901)) / 100 * (1 + mod(:n, 37) / 7));"
      "    insert into RT values (10000 + :n, (2 * :n - 1) * 0.005, -(2 * :n - 1) * 0.00005);"
      "    n = n + 1;"
      "  end"
      " end^"
      "set term ;^"
      "insert into RT values (0, 1 / 7, 12.3456 * 1.37);"
      // The largest values each precision allows, and their negatives.
      "insert into RT values (20001, 9999999999999.99, 99999999999999.9999);"
      "insert into RT values (20002, -9999999999999.99, -99999999999999.9999);"
      "commit;";
  // The last argument creates both databases in dialect 1, on which the double storage of P and Q
  // depends.
  CreateDatabase("Distribuidora", table + rows, 1);
  CreateDatabase("Distribuir", table, 1);
  Copy();

  const TSide source = Read("Distribuidora");
  const TSide copied = Read("Distribuir");
  ASSERT_EQ(source.rows.size(), 4003u);
  ASSERT_EQ(copied.rows.size(), source.rows.size());
  int offTheScale = 0;
  for (const auto& [id, row] : source.rows) {
    const auto& other = copied.rows.at(id);
    // Starts past ID, which is an integer and would fail the check for the kind Double.
    for (size_t column = 1; column < row.size(); ++column) {
      ASSERT_EQ(row[column].value.kind, FieldKind::Double);
      // Holds the premise of the test: a double that still carries a decimal scale.
      ASSERT_LT(row[column].value.scale, 0);
      double value;
      std::memcpy(&value, row[column].value.bytes.data(), sizeof value);
      const double scale = column == 1 ? 100 : 10000;
      // Counts the values that rounding to the scale would change. Row 1 has 12.3456 / 7 =
      // 1.76365... in P: times 100 and rounded it is 176, and 1.76 is not the stored value.
      if (std::nearbyint(value * scale) / scale != value) ++offTheScale;
      EXPECT_EQ(other[column].value.bytes, row[column].value.bytes)
          << "ID " << id << " " << row[column].name << " text " << ValueText(row[column].value, 1);
    }
  }
  // The values really carry more digits than their scale.
  EXPECT_GT(offTheScale, 3000);
}

}  // namespace
}  // namespace pasaje::test
