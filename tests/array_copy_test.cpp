#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "UModulo.h"
#include "db_array.h"
#include "db_connection.h"
#include "db_statement.h"
#include "support/caught_error.h"
#include "support/firebird_fixture.h"
#include "support/raw_rows.h"

namespace pasaje::test {
namespace {

template <typename T>
std::string Slice(std::initializer_list<T> elements) {
  std::string bytes;
  for (const T& element : elements) bytes.append(reinterpret_cast<const char*>(&element), sizeof element);
  return bytes;
}

// A VARCHAR(length) element in a slice: its bytes, then NULs up to the length and its word.
std::string Varchars(size_t length, std::initializer_list<std::string_view> texts) {
  std::string bytes;
  for (std::string_view text : texts) {
    bytes += text;
    bytes.append(length + 2 - text.size(), '\0');
  }
  return bytes;
}

std::string Chars(size_t length, std::initializer_list<std::string_view> texts) {
  std::string bytes;
  for (std::string_view text : texts) {
    bytes += text;
    bytes.append(length - text.size(), ' ');
  }
  return bytes;
}

struct TStamp {
  int32_t date;   // days since 1858-11-17
  uint32_t time;  // ten-thousandths of a second
};

// One array column of the fixture: its declaration and every element as SQL names it.
struct TArrayColumnCase {
  const char* name;
  const char* type;
  std::vector<std::pair<int, int>> bounds;
};

const std::vector<TArrayColumnCase> kColumns = {
    {"ENTEROS", "integer[-1:1]", {{-1, 1}}},
    {"CHICOS", "smallint[2]", {{1, 2}}},
    {"GRANDES", "bigint[0:1]", {{0, 1}}},
    {"PRECIOS", "numeric(15,2)[3]", {{1, 3}}},
    {"TASAS", "decimal(9,3)[2]", {{1, 2}}},
    {"MARGENES", "numeric(4,2)[2]", {{1, 2}}},
    {"MEDIDAS", "double precision[2, 0:2]", {{1, 2}, {0, 2}}},
    {"PESOS", "float[2]", {{1, 2}}},
    {"NOMBRES", "varchar(8)[1:4]", {{1, 4}}},
    {"CODIGOS", "char(3)[2]", {{1, 2}}},
    {"FECHAS", "date[4]", {{1, 4}}},
    {"HORAS", "time[2]", {{1, 2}}},
    {"MOMENTOS", "timestamp[2:3, 0:1]", {{2, 3}, {0, 1}}},
    {"MARCAS", "boolean[2]", {{1, 2}}},
};

std::string Schema() {
  std::string sql = "create table ARREGLOS (CODIGO integer not null primary key";
  for (const TArrayColumnCase& column : kColumns) sql += std::string(", ") + column.name + " " + column.type;
  return sql + ", NOTA varchar(10));\n";
}

// Every element of every array, by key, as isql prints them.
std::string ElementsQuery(const std::string& where = "") {
  std::string sql = "select CODIGO, NOTA";
  for (const TArrayColumnCase& column : kColumns) {
    const auto& [lower0, upper0] = column.bounds[0];
    for (int i = lower0; i <= upper0; ++i) {
      if (column.bounds.size() == 1) {
        sql += std::string(", ") + column.name + "[" + std::to_string(i) + "]";
        continue;
      }
      for (int j = column.bounds[1].first; j <= column.bounds[1].second; ++j)
        sql += std::string(", ") + column.name + "[" + std::to_string(i) + ", " + std::to_string(j) + "]";
    }
  }
  return sql + " from ARREGLOS " + where + " order by CODIGO;";
}

// The fixture's rows, their arrays given as slices (nullopt for NULL), written through
// the database layer's array parameters.
using TSlices = std::vector<std::optional<std::string>>;

void InsertRow(const std::string& alias, const std::string& table, const std::string& names,
               const std::string& values, const std::vector<std::string>& arrays, const TSlices& slices) {
  TConnection connection(alias);
  TCredentials credentials;
  credentials.password = EmbeddedPassword();
  connection.SetCredentials(credentials);
  connection.Open();
  TTransaction transaction(connection, kReadCommittedNoWait);
  const std::map<std::string, TArrayColumn> shapes = ArrayColumns(connection, transaction, table);
  std::vector<TArrayColumn> columns;
  std::vector<FieldData> arrayValues;
  std::string allNames = names, marks;
  for (size_t c = 0; c < arrays.size(); ++c) {
    columns.push_back(shapes.at(arrays[c]));
    allNames += ", " + arrays[c];
    marks += ", ?";
    arrayValues.push_back(slices[c] ? FieldData{FieldKind::Array, 0, false, *slices[c]}
                                    : FieldData{FieldKind::Array, 0, true, {}});
  }
  TStatement statement(connection, transaction);
  statement.SetSQL("insert into " + table + " (" + allNames + ") values (" + values + marks + ")");
  statement.SetArrayColumns(columns);
  transaction.EnsureActive();
  statement.ExecQuery(arrayValues);
  transaction.Commit();
  connection.Close();
}

void InsertRow(const std::string& alias, int codigo, const std::string& nota, const TSlices& slices) {
  std::vector<std::string> arrays;
  for (const TArrayColumnCase& column : kColumns) arrays.push_back(column.name);
  InsertRow(alias, "ARREGLOS", "CODIGO, NOTA", std::to_string(codigo) + ", '" + nota + "'", arrays, slices);
}

TSlices FullRow() {
  return {
      Slice<int32_t>({std::numeric_limits<int32_t>::min(), 0, std::numeric_limits<int32_t>::max()}),
      Slice<int16_t>({-32768, 32767}),
      Slice<int64_t>({std::numeric_limits<int64_t>::min() + 1, std::numeric_limits<int64_t>::max()}),
      Slice<int64_t>({-5, 999999999999999, 100}),  // -0.05, 9999999999999.99, 1.00
      Slice<int32_t>({-1, 2147483647}),              // -0.001, 2147483.647
      Slice<int16_t>({-9999, 1}),                    // -99.99, 0.01
      Slice<double>({0.1, -0.0, 5e-324, -1.7976931348623157e308, 1.0 / 3, 12.5}),
      Slice<float>({0.1f, std::numeric_limits<float>::max()}),
      Varchars(8, {"O'Brien", "", "a  ", "\x80\xf1\r\n;?:"}),
      Chars(3, {"ab", std::string_view("a\0b", 3)}),
      Slice<int32_t>({0, 60369, -678575, 2973483}),  // 1858-11-17, 2024-02-29, 0001-01-01, 9999-12-31
      Slice<uint32_t>({0, 863999999}),                 // 00:00, 23:59:59.9999
      Slice<TStamp>({{60369, 0}, {60369, 1}, {-678575, 0}, {2973483, 863999999}}),
      Slice<uint8_t>({1, 0}),
  };
}

TSlices OtherRow() {
  TSlices row = FullRow();
  row[0] = Slice<int32_t>({7, 8, 9});
  row[8] = Varchars(8, {"viejo", "", "", ""});
  row[13] = Slice<uint8_t>({0, 0});
  return row;
}

class TArrayCopyTest : public TFirebirdTest {
 protected:
  void TearDown() override {
    if (modulo_) modulo_->DataModuleDestroy();
    modulo_.reset();
    TFirebirdTest::TearDown();
  }
  void Open() {
    modulo_ = std::make_unique<TModulo>(EmbeddedSettings());
    modulo_->DataModuleCreate();
  }
  void Close() {
    modulo_->DataModuleDestroy();
    modulo_.reset();
  }
  std::unique_ptr<TModulo> modulo_;
};

TEST_F(TArrayCopyTest, EveryElementKindArrivesElementForElementAndASecondCopyChangesNothing) {
  CreateDatabase("Distribuidora", Schema());
  CreateDatabase("Distribuir", Schema());
  InsertRow("Distribuidora", 1, "llenos", FullRow());
  InsertRow("Distribuidora", 2, "nulos", TSlices(kColumns.size()));
  TSlices someNull = FullRow();
  someNull[3] = someNull[6] = someNull[12] = std::nullopt;
  InsertRow("Distribuidora", 3, "algunos", someNull);
  // Existing destination rows: their arrays are replaced, by NULL too; row 4 stays.
  InsertRow("Distribuir", 2, "viejos", OtherRow());
  InsertRow("Distribuir", 3, "viejos", OtherRow());
  InsertRow("Distribuir", 4, "destino", OtherRow());

  const std::string source = IsqlOutput("Distribuidora", ElementsQuery());
  for (const char* value : {"-2147483648", "-9223372036854775807", "9999999999999.99", "-0.05", "-0.001",
                            "2147483.647", "-99.99", "O'Brien", "2024-02-29", "0001-01-01", "9999-12-31",
                            "23:59:59.9999", "2024-02-29 00:00:00.0001", "<true>", "<false>"})
    EXPECT_NE(source.find(value), std::string::npos) << value << " missing from the source:\n" << source;

  Open();
  modulo_->PasarTabla("Arreglos");
  Close();
  const std::string destination = IsqlOutput("Distribuir", ElementsQuery());
  EXPECT_NE(destination.find("destino"), std::string::npos) << destination;
  EXPECT_EQ(destination.find("viejos"), std::string::npos) << destination;
  {
    TRawReader reader(EmbeddedSettings());
    std::vector<TRawRow> expected = reader.Source("ARREGLOS");
    const std::vector<TRawRow> copied = reader.Destination("ARREGLOS");
    ASSERT_EQ(copied.size(), 4u);
    expected.push_back(copied.back());
    EXPECT_EQ(FirstDifference(expected, copied), "");
  }
  EXPECT_EQ(IsqlOutput("Distribuir", ElementsQuery("where CODIGO <= 3")),
            IsqlOutput("Distribuidora", ElementsQuery()));

  Open();
  modulo_->PasarTabla("Arreglos");
  Close();
  EXPECT_EQ(IsqlOutput("Distribuir", ElementsQuery()), destination);
}

TEST_F(TArrayCopyTest, ArraysGoByTheRowsPrimaryKeyAfterItsStatementAndOtherTablesStayAsTheyWere) {
  CreateDatabase("Distribuidora",
                 "create table Listas (CODIGO integer not null, TIPO char(1) not null, CUOTAS integer[3],"
                 " NOTA varchar(5), \"Marcas\" boolean[2], primary key (TIPO, CODIGO));"
                 "create table Cuentas (CODIGO integer not null primary key, NOTA varchar(5));"
                 "insert into Listas (CODIGO, TIPO, NOTA) values (1, 'x', 'a');"
                 "insert into Cuentas values (1, 'b'); commit;");
  CreateDatabase("Distribuir",
                 "create table Listas (CODIGO integer not null, TIPO char(1) not null, CUOTAS integer[3],"
                 " NOTA varchar(5), \"Marcas\" boolean[2], primary key (TIPO, CODIGO));"
                 "create table Cuentas (CODIGO integer not null primary key, NOTA varchar(5));");
  Open();
  modulo_->PasarTabla("Listas");
  EXPECT_EQ(modulo_->qDestino.SentText(), "update or insert into Listas (CODIGO, TIPO, NOTA) values ('1', 'x', 'a');\r\n");
  EXPECT_EQ(modulo_->qArreglos.SentText(),
            "update Listas set CUOTAS = ?, \"Marcas\" = ? where TIPO = 'x' and CODIGO = '1';\r\n");
  modulo_->PasarTabla("Cuentas");
  EXPECT_EQ(modulo_->qDestino.SentText(), "update or insert into Cuentas (CODIGO, NOTA) values ('1', 'b');\r\n");
}

TEST_F(TArrayCopyTest, DestinationWithoutTheColumnOrOfAnotherShapeStopsTheTableNamingIt) {
  const std::string source =
      "create table Arreglos (CODIGO integer not null primary key, CUOTAS integer[0:2], ETIQUETAS varchar(5)[2]);";
  struct TCase {
    const char* destination;
    const char* message;
  };
  const TCase cases[] = {
      {"CODIGO integer not null primary key, ETIQUETAS varchar(5)[2]",
       "Table Arreglos cannot be copied: column CUOTAS holds an array of INTEGER[0:2], and the destination table "
       "has no array column CUOTAS"},
      {"CODIGO integer not null primary key, CUOTAS integer, ETIQUETAS varchar(5)[2]",
       "the destination table has no array column CUOTAS"},
      {"CODIGO integer not null primary key, CUOTAS bigint[0:2], ETIQUETAS varchar(5)[2]",
       "column CUOTAS holds an array of INTEGER[0:2], and in the destination an array of BIGINT[0:2]"},
      {"CODIGO integer not null primary key, CUOTAS numeric(9,2)[0:2], ETIQUETAS varchar(5)[2]",
       "column CUOTAS holds an array of INTEGER[0:2], and in the destination an array of INTEGER with scale -2[0:2]"},
      {"CODIGO integer not null primary key, CUOTAS integer[3], ETIQUETAS varchar(5)[2]",
       "column CUOTAS holds an array of INTEGER[0:2], and in the destination an array of INTEGER[1:3]"},
      {"CODIGO integer not null primary key, CUOTAS integer[0:2, 2], ETIQUETAS varchar(5)[2]",
       "column CUOTAS holds an array of INTEGER[0:2], and in the destination an array of INTEGER[0:2, 1:2]"},
      {"CODIGO integer not null, CUOTAS integer[0:2], ETIQUETAS varchar(5)[2]",
       "Table Arreglos cannot be copied: its array column CUOTAS is written into the row found by its primary key, "
       "and the destination table has none"},
      {"CODIGO integer not null primary key, CUOTAS integer[0:2], ETIQUETAS varchar(5)[2] character set ISO8859_1",
       "column ETIQUETAS holds an array of VARCHAR(5 bytes) CHARACTER SET WIN1252[1:2], and in the destination an "
       "array of VARCHAR(5 bytes) CHARACTER SET ISO8859_1[1:2]"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.destination);
    End();
    Begin();
    CreateDatabase("Distribuidora", source);
    InsertRow("Distribuidora", "ARREGLOS", "CODIGO", "1", {"CUOTAS", "ETIQUETAS"},
              {Slice<int32_t>({1, 2, 3}), Varchars(5, {"x", "y"})});
    CreateDatabase("Distribuir", std::string("create table Arreglos (") + c.destination + ");");
    Open();
    const std::string error = ErrorOf([&] { modulo_->PasarTabla("Arreglos"); });
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_FALSE(modulo_->tDestino.Active());
    Close();
  }
}

}  // namespace
}  // namespace pasaje::test
