#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UModulo.h"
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
  std::string letters;
  for (int code = 0x20; code <= 0xFF; ++code)
    if (code != 0x81 && code != 0x8D && code != 0x8F && code != 0x90 && code != 0x9D && code != 0x7F)
      letters += static_cast<char>(code);
  return letters;
}

std::string SqlText(const std::string& text) {
  std::string literal = "'";
  for (char c : text) {
    literal += c;
    if (c == '\'') literal += '\'';
  }
  return literal + "'";
}

class TRoundTripTest : public TFirebirdTest {
 protected:
  // Copies RT with the program's own copy and returns the raw values of both sides by ID.
  void Copy() {
    TModulo modulo(EmbeddedSettings());
    modulo.DataModuleCreate();
    modulo.PasarTabla("RT");
    modulo.DataModuleDestroy();
  }

  using TRows = std::map<int, std::vector<TField>>;
  struct TSide {
    TRows rows;
    std::vector<std::unique_ptr<std::string>> storage;
  };

  TSide Read(const std::string& database) {
    TConnection connection(database);
    connection.SetCredentials(EmbeddedSettings().origen);
    TTransaction transaction(connection, kSnapshotNoWait);
    TQuery query(connection, transaction);
    query.SetSQL("select * from RT");
    TSide side;
    for (query.Open(); !query.Eof(); query.Next()) {
      std::vector<TField> row = query.Fields();
      for (TField& field : row) {
        // Keep the bytes beyond the next fetch.
        side.storage.push_back(std::make_unique<std::string>(field.value.bytes));
        field.value.bytes = *side.storage.back();
      }
      int id;
      std::memcpy(&id, row[0].value.bytes.data(), sizeof id);
      side.rows[id] = std::move(row);
    }
    return side;
  }
};

TEST_F(TRoundTripTest, EveryKindReadsBackAsTheSameRawValue) {
  const std::string letters = Win1252Letters();
  std::string hex;
  for (int byte = 0; byte < 256; ++byte) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", byte);
    hex += pair;
  }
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
      "commit;"
      // Random doubles over the range the server reads, computed by the server itself.
      "set term ^;"
      "execute block as declare n integer = 0; begin"
      "  while (n < 3000) do begin"
      "    insert into RT (ID, D) values (1000 + :n,"
      "      (rand() - 0.5) * power(10e0, cast(rand() * 596 as integer) - 288));"
      "    n = n + 1;"
      "  end"
      " end^"
      "set term ;^"
      "commit;";
  CreateDatabase("Distribuidora", std::string(kTable) + rows);
  CreateDatabase("Distribuir", kTable);
  Copy();

  const TSide source = Read("Distribuidora");
  const TSide copied = Read("Distribuir");
  ASSERT_EQ(source.rows.size(), 22u + 3000u);
  ASSERT_EQ(copied.rows.size(), source.rows.size());
  int doublesWithoutExactText = 0;
  for (const auto& [id, row] : source.rows) {
    const auto& other = copied.rows.at(id);
    for (size_t column = 0; column < row.size(); ++column) {
      const FieldData& expected = row[column].value;
      const FieldData& actual = other[column].value;
      ASSERT_EQ(actual.isNull, expected.isNull) << "ID " << id << " " << row[column].name;
      if (expected.kind == FieldKind::Double && !expected.isNull) {
        double value, predicted;
        std::memcpy(&value, expected.bytes.data(), sizeof value);
        ASSERT_TRUE(ServerReadsDouble(DoubleText(value), predicted)) << DoubleText(value);
        if (std::memcmp(&predicted, &value, sizeof value) != 0) {
          // No text reaches this double: the nearest one the server reads, as the client predicts.
          ++doublesWithoutExactText;
          EXPECT_EQ(std::memcmp(actual.bytes.data(), &predicted, sizeof predicted), 0) << DoubleText(value);
          continue;
        }
      }
      EXPECT_EQ(actual.bytes, expected.bytes) << "ID " << id << " " << row[column].name << " text "
                                              << ValueText(expected, 3);
    }
  }
  // Such doubles are rare: a handful of the random ones at most.
  EXPECT_LT(doublesWithoutExactText, 30);
}

}  // namespace
}  // namespace pasaje::test
