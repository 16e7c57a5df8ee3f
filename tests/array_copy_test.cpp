/*
 * Copies tables with array columns between two embedded Firebird databases through TModulo and
 * checks what arrives. The databases are filled first, then the module is opened, PasarTabla
 * copies one table, and the result is read back outside the module, as raw rows and as isql text,
 * or judged by the statements the module sent. Destinations whose array columns or key do not
 * match must be refused. A module left open by a test is closed in TearDown.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UModulo.h"
#include "support/array_rows.h"
#include "support/caught_error.h"
#include "support/firebird_fixture.h"
#include "support/raw_rows.h"

namespace pasaje::test {
namespace {


// Holds the one module a test has open at a time. TearDown destroys it before the base fixture's
// own teardown, also when a failed assertion ended the test early; Close leaves modulo_ empty, so
// DataModuleDestroy is not called a second time.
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
  CreateDatabase("Distribuidora", ArraySchema());
  CreateDatabase("Distribuir", ArraySchema());
  InsertRow(Embedded(), "Distribuidora", 1, "llenos", FullRow());
  InsertRow(Embedded(), "Distribuidora", 2, "nulos", TSlices(kArrayColumns.size()));
  TSlices someNull = FullRow();
  someNull[3] = someNull[6] = someNull[12] = std::nullopt;
  InsertRow(Embedded(), "Distribuidora", 3, "algunos", someNull);
  // Existing destination rows: their arrays are replaced, by NULL too; row 4 stays.
  InsertRow(Embedded(), "Distribuir", 2, "viejos", OtherRow());
  // Rows 2 and 3 exist in both databases and are updated by the first copy; row 1 is missing here,
  // so that copy has to insert it.
  InsertRow(Embedded(), "Distribuir", 3, "viejos", OtherRow());
  InsertRow(Embedded(), "Distribuir", 4, "destino", OtherRow());

  // Looked up in the source first, since the later comparisons would also pass if an extreme value
  // were missing or altered on both sides alike.
  const std::string source = IsqlOutput("Distribuidora", ElementsQuery());
  for (const char* value : {"-2147483648", "-9223372036854775807", "9999999999999.99", "-0.05", "-0.001",
                            "2147483.647", "-99.99", "O'Brien", "2024-02-29", "0001-01-01", "9999-12-31",
                            "23:59:59.9999", "2024-02-29 00:00:00.0001", "<true>", "<false>"})
    EXPECT_NE(source.find(value), std::string::npos) << value << " missing from the source:\n" << source;

  // Rows 1 to 3 as in the source, row 4 as it was.
  auto expectCopied = [] {
    TRawReader reader(EmbeddedSettings());
    std::vector<TRawRow> expected = reader.Source("ARREGLOS");
    const std::vector<TRawRow> copied = reader.Destination("ARREGLOS");
    // Returns from the lambda only, not from the test, and keeps back() from running on an empty
    // list.
    ASSERT_EQ(copied.size(), 4u);
    // The source has three rows, so the destination's last one is added to make both lists four
    // long; the raw comparison thus bears on rows 1 to 3.
    expected.push_back(copied.back());
    EXPECT_EQ(FirstDifference(expected, copied), "");
  };
  Open();
  modulo_->PasarTabla("Arreglos");
  Close();
  expectCopied();
  const std::string destination = IsqlOutput("Distribuir", ElementsQuery());
  // The label 'destino' belongs to row 4, and 'viejos' was that of rows 2 and 3 before the copy.
  EXPECT_NE(destination.find("destino"), std::string::npos) << destination;
  EXPECT_EQ(destination.find("viejos"), std::string::npos) << destination;
  EXPECT_EQ(IsqlOutput("Distribuir", ElementsQuery("where CODIGO <= 3")),
            IsqlOutput("Distribuidora", ElementsQuery()));

  // Now every source row already exists in the destination, so this pass updates all three.
  Open();
  modulo_->PasarTabla("Arreglos");
  Close();
  expectCopied();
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
  EXPECT_EQ(modulo_->qDestino.SentText(), "update or insert into Listas (CODIGO, TIPO, NOTA) values ('1', _WIN1252 'x', _WIN1252 'a');\r\n");
  // The key is declared as (TIPO, CODIGO), so the condition follows that order rather than the
  // columns' own. Both arrays are set through parameters although the source row holds NULL in
  // them.
  EXPECT_EQ(modulo_->qArreglos.SentText(),
            "update Listas set CUOTAS = ?, \"Marcas\" = ? where TIPO = _WIN1252 'x' and CODIGO = '1';\r\n");
  modulo_->PasarTabla("Cuentas");
  EXPECT_EQ(modulo_->qDestino.SentText(), "update or insert into Cuentas (CODIGO, NOTA) values ('1', _WIN1252 'b');\r\n");
}

TEST_F(TArrayCopyTest, DestinationWithoutTheColumnOrOfAnotherShapeStopsTheTableNamingIt) {
  const std::string source =
      "create table Arreglos (CODIGO integer not null primary key, CUOTAS integer[0:2], ETIQUETAS varchar(5)[2]);";
  struct TCase {
    const char* destination;
    const char* message;
  };
  // Bounds count, not just the number of elements: integer[3] means 1 to 3, which differs from 0
  // to 2 though both hold three. numeric(9,2) is stored as INTEGER, so only the scale tells it
  // apart.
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
  // The table as a whole is refused before its first row, empty or not, and no row is named.
  for (const TCase& c : cases) {
    for (const bool empty : {false, true}) {
      SCOPED_TRACE(std::string(c.destination) + (empty ? ", empty" : ""));
      End();
      Begin();
      CreateDatabase("Distribuidora", source);
      if (!empty)
        InsertRow(Embedded(), "Distribuidora", "ARREGLOS", "CODIGO", "1", {"CUOTAS", "ETIQUETAS"},
                  {Slice<int32_t>({1, 2, 3}), Varchars(5, {"x", "y"})});
      CreateDatabase("Distribuir", std::string("create table Arreglos (") + c.destination + ");");
      Open();
      const std::string error = ErrorOf([&] { modulo_->PasarTabla("Arreglos"); });
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
      // A failure at a row adds a line such as "Table Cuentas, row with CODIGO = '2'" after a line
      // break, so its absence shows that no row was named.
      EXPECT_EQ(error.find("\r\n"), std::string::npos) << error;
      EXPECT_FALSE(modulo_->tDestino.Active());
      Close();
    }
  }
}

}  // namespace
}  // namespace pasaje::test
