#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "UModulo.h"
#include "db_error.h"
#include "db_statement.h"
#include "value_text.h"
#include "support/array_rows.h"
#include "support/caught_error.h"
#include "support/copied_tables.h"
#include "support/firebird_fixture.h"
#include "support/monitoring.h"
#include "support/raw_rows.h"

namespace pasaje::test {
namespace {

// Records what the destination statement held at every notification of the source
// query, and whether any came on a thread other than the one that made the recorder.
class TRecorder : public TDataLink {
 public:
  explicit TRecorder(TModulo& modulo) : modulo_(modulo) {}
  void DataChange() override {
    sent.push_back(modulo_.qDestino.SentText());
    if (std::this_thread::get_id() != thread_) ++elsewhere;
  }
  std::vector<std::string> sent;
  int elsewhere = 0;

 private:
  TModulo& modulo_;
  std::thread::id thread_ = std::this_thread::get_id();
};

class TModuloTest : public TFirebirdTest {
 protected:
  void Open() {
    modulo_ = std::make_unique<TModulo>(EmbeddedSettings());
    recorder_ = std::make_unique<TRecorder>(*modulo_);
    modulo_->qOrigen.SetDataLink(recorder_.get());
    modulo_->DataModuleCreate();
  }
  // So that each row's statement is the text sent when its row is notified.
  void OpenStatementAtATime() {
    Open();
    modulo_->SetBlockLimits(CompiledTogether(1));
  }
  void TearDown() override {
    if (modulo_) modulo_->DataModuleDestroy();
    modulo_.reset();
    TFirebirdTest::TearDown();
  }
  // Copies the eleven tables as a run does, then compares both databases value for value.
  void RunAndCompareEveryTable() {
    for (const char* table : kTablas) {
      modulo_->ContarRegistros(table);
      modulo_->PasarTabla(table);
    }
    modulo_->DataModuleDestroy();
    modulo_.reset();
    ExpectTablesCopied(EmbeddedSettings());
  }
  std::unique_ptr<TModulo> modulo_;
  std::unique_ptr<TRecorder> recorder_;
};

TEST_F(TModuloTest, ThreeRowsGiveThreeStatementsCommittedTogether) {
  const char* schema =
      "create table Cuentas (CODIGO integer not null primary key, NOMBRE varchar(30), SALDO numeric(15,2));\n";
  CreateDatabase("Distribuidora", std::string(schema) +
                                      "insert into Cuentas values (1, 'Caja', 10.5);\n"
                                      "insert into Cuentas values (2, 'O''Brien', null);\n"
                                      "insert into Cuentas values (3, null, -0.05);\ncommit;\n");
  CreateDatabase("Distribuir", schema);
  OpenStatementAtATime();

  EXPECT_EQ(modulo_->ContarRegistros("Cuentas"), 3);
  TTransactionCount destination(Embedded(), "Distribuir");
  modulo_->PasarTabla("Cuentas");
  const int64_t started = destination.Started();

  const std::vector<std::string> expected = {
      "",
      "update or insert into Cuentas (CODIGO, NOMBRE, SALDO) values ('1', _WIN1252 'Caja', '10.5');\r\n",
      "update or insert into Cuentas (CODIGO, NOMBRE, SALDO) values ('2', _WIN1252 'O''Brien', NULL);\r\n",
      "update or insert into Cuentas (CODIGO, NOMBRE, SALDO) values ('3', NULL, '-0.05');\r\n",
  };
  EXPECT_EQ(recorder_->sent, expected);
  EXPECT_FALSE(modulo_->tDestino.Active());
  EXPECT_FALSE(modulo_->qOrigen.Active());
  // The lookup in the destination's catalogue has a transaction of its own, the rows
  // another: one transaction wrote all three, and committed them.
  EXPECT_EQ(started, 2);
  TConnection copied("Distribuir");
  copied.SetCredentials(Embedded());
  EXPECT_EQ(SelectedCount(copied, "select count(*) from Cuentas"), 3);
  EXPECT_EQ(SelectedCount(copied, "select count(distinct rdb$record_version) from Cuentas"), 1);
}

TEST_F(TModuloTest, ComputedColumnsAreLeftOutAndArraysGoByAStatementOfTheirOwn) {
  const std::string schema =
      "create table Listas (CODIGO integer not null primary key, PRECIO numeric(15,2),"
      " CON_IVA computed by (PRECIO * 1.21), CUOTAS integer[3], NOTA varchar(20));";
  CreateDatabase("Distribuidora", schema);
  InsertRow(Embedded(), "Distribuidora", "LISTAS", "CODIGO, PRECIO, NOTA", "1, 100, 'a'", {"CUOTAS"},
            {Slice<int32_t>({3, 6, 12})});
  CreateDatabase("Distribuir", schema);
  Open();
  modulo_->PasarTabla("Listas");
  ASSERT_EQ(recorder_->sent.size(), 2u);
  EXPECT_EQ(recorder_->sent[1], "update or insert into Listas (CODIGO, PRECIO, NOTA) values ('1', '100', _WIN1252 'a');\r\n");
  EXPECT_EQ(modulo_->qArreglos.SentText(), "update Listas set CUOTAS = ? where CODIGO = '1';\r\n");
  const std::string elements = "set heading off; select CUOTAS[1], CUOTAS[2], CUOTAS[3] from Listas;";
  EXPECT_EQ(IsqlOutput("Distribuir", elements), IsqlOutput("Distribuidora", elements));
  EXPECT_NE(IsqlOutput("Distribuir", elements).find("12"), std::string::npos);

  // The catalogue is read in the run's snapshot: no transaction of its own.
  TTransactionCount source(Embedded(), "Distribuidora");
  modulo_->PasarTabla("Listas");
  EXPECT_EQ(source.Started(), 0);
  EXPECT_EQ(recorder_->sent.back(), recorder_->sent[1]);
}

// Each run reads both catalogues anew: a column made stored, or dropped, between two runs
// of one program is copied as it now is.
TEST_F(TModuloTest, SchemaChangedBetweenTwoRunsIsFollowed) {
  const char* schema =
      "create table Listas (CODIGO integer not null primary key, PRECIO numeric(15,2),"
      " CON_IVA computed by (PRECIO * 1.21), NOTA varchar(20));";
  CreateDatabase("Distribuidora", std::string(schema) + "insert into Listas values (1, 100, 'a'); commit;");
  CreateDatabase("Distribuir",
                 "create table Listas (CODIGO integer not null primary key, PRECIO numeric(15,2),"
                 " CON_IVA numeric(15,2), NOTA varchar(20));");
  Open();
  modulo_->PasarTabla("Listas");
  modulo_->TerminarLectura();
  RunSql("Distribuidora",
         "alter table Listas drop CON_IVA; alter table Listas drop NOTA; commit;"
         "alter table Listas add CON_IVA numeric(15,2); commit;"
         "update Listas set CON_IVA = 121, PRECIO = 100; commit;");
  modulo_->PasarTabla("Listas");
  modulo_->TerminarLectura();
  const std::string copied = IsqlOutput("Distribuir", "set list on; select CON_IVA, NOTA from Listas;");
  EXPECT_NE(copied.find("CON_IVA                         121.00"), std::string::npos) << copied;
  EXPECT_NE(copied.find("NOTA                            a"), std::string::npos) << copied;
}

TEST_F(TModuloTest, ColumnsWhoseNamesNeedQuotesCopyValueForValue) {
  // A lower-case "codigo" beside CODIGO, and a computed "total" beside a
  // stored TOTAL: names match only exactly as they are written.
  const char* schema =
      "create table Nivel2 (CODIGO integer not null primary key, \"codigo\" varchar(10),"
      " \"Precio Unit\" numeric(15,2), \"select\" varchar(20), \"A\"\"B\" integer,"
      " \"A\xD1O\" smallint, TOTAL numeric(15,2), \"total\" computed by (\"Precio Unit\" * 2),"
      " \"con iva\" computed by (\"Precio Unit\" * 1.21));\n";
  CreateDatabase("Distribuidora", std::string(schema) +
                                      "insert into Nivel2 (CODIGO, \"codigo\", \"Precio Unit\", \"select\","
                                      " \"A\"\"B\", \"A\xD1O\", TOTAL) values (1, 'uno', 12.5, 'O''Brien', 7, 2024, 3);\n"
                                      "insert into Nivel2 (CODIGO, \"codigo\") values (2, 'dos');\ncommit;\n");
  CreateDatabase("Distribuir", schema);
  OpenStatementAtATime();

  modulo_->PasarTabla("Nivel2");
  ASSERT_EQ(recorder_->sent.size(), 3u);
  EXPECT_EQ(recorder_->sent[1],
            "update or insert into Nivel2 (CODIGO, \"codigo\", \"Precio Unit\", \"select\", \"A\"\"B\", \"A\xC3\x91O\","
            " TOTAL) values ('1', _WIN1252 'uno', '12.5', _WIN1252 'O''Brien', '7', '2024', '3');\r\n");
  TRawReader reader(EmbeddedSettings());
  const auto copied = reader.Destination("Nivel2");
  EXPECT_EQ(FirstDifference(reader.Source("Nivel2"), copied), "");

  modulo_->PasarTabla("Nivel2");
  TRawReader again(EmbeddedSettings());
  EXPECT_EQ(FirstDifference(copied, again.Destination("Nivel2")), "");
}

TEST_F(TModuloTest, EmptyTableStartsOnlyTheCatalogueLookupOnTheDestination) {
  const char* schema = "create table Vendedores (CODIGO integer not null primary key, NOMBRE varchar(30));";
  CreateDatabase("Distribuidora", schema);
  CreateDatabase("Distribuir", schema);
  Open();
  TTransactionCount destination(Embedded(), "Distribuir");
  EXPECT_EQ(modulo_->ContarRegistros("Vendedores"), 0);
  modulo_->PasarTabla("Vendedores");
  // The lookup in the destination's catalogue, ended; no transaction for rows.
  EXPECT_EQ(destination.Started(), 1);
  EXPECT_EQ(SelectedCount(modulo_->Destino, "select count(*) from mon$transactions where mon$attachment_id ="
                                            " current_connection and mon$transaction_id <> current_transaction"),
            0);
  EXPECT_EQ(recorder_->sent, std::vector<std::string>{""});
  EXPECT_FALSE(modulo_->qOrigen.Active());
}

TEST_F(TModuloTest, ExistingKeysAreOverwrittenOthersStayAndASecondCopyChangesNothing) {
  const char* schema =
      "create table Cuentas (CODIGO integer not null primary key, NOMBRE varchar(30), SALDO numeric(15,2));\n";
  CreateDatabase("Distribuidora", std::string(schema) +
                                      "insert into Cuentas values (1, 'Caja', 10.5);"
                                      "insert into Cuentas values (2, 'Banco', 20); commit;");
  CreateDatabase("Distribuir", std::string(schema) +
                                   "insert into Cuentas values (1, 'Vieja', 99);"
                                   "insert into Cuentas values (50, 'Solo destino', 1); commit;");
  Open();
  modulo_->PasarTabla("Cuentas");
  const std::string expected = IsqlOutput("Distribuir", "select * from Cuentas order by CODIGO;");
  EXPECT_NE(expected.find("Caja"), std::string::npos) << expected;
  EXPECT_NE(expected.find("Banco"), std::string::npos) << expected;
  EXPECT_NE(expected.find("Solo destino"), std::string::npos) << expected;
  EXPECT_EQ(expected.find("Vieja"), std::string::npos) << expected;
  modulo_->PasarTabla("Cuentas");
  EXPECT_EQ(IsqlOutput("Distribuir", "select * from Cuentas order by CODIGO;"), expected);
}

TEST_F(TModuloTest, TableMissingInTheDestinationStopsWithTheServerMessage) {
  CreateDatabase("Distribuidora",
                 "create table Listas (CODIGO integer not null primary key); insert into Listas values (1); commit;");
  CreateDatabase("Distribuir");
  Open();
  const std::string error = ErrorOf([&] { modulo_->PasarTabla("Listas"); });
  EXPECT_NE(error.find("Table unknown\r\nLISTAS"), std::string::npos) << error;
  EXPECT_TRUE(error.ends_with("\r\nTable Listas, row with CODIGO = '1'")) << error;
  EXPECT_FALSE(modulo_->tDestino.Active());
}

// Whatever stops a table at its third row, the destination table is left exactly as it
// was before the copy, and the error names that row by its key in the source.
TEST_F(TModuloTest, TableThatFailsAtItsThirdRowIsLeftAsItWas) {
  const std::string schema =
      "create table Cuentas (CODIGO integer not null, SUCURSAL char(2) not null, NOMBRE varchar(30),"
      " primary key (SUCURSAL, CODIGO));\n";
  const std::string rows =
      "insert into Cuentas values (1, 'AA', 'Caja');\n"
      "insert into Cuentas values (2, 'AA', 'Banco');\n"
      "insert into Cuentas values (3, 'AA', 'O''Brien');\n"
      "insert into Cuentas values (4, 'AA', 'Ventas');\ncommit;\n";
  const struct {
    const char* what;
    std::string destination;  // schema and rows of the destination
    std::string held;         // a change another transaction holds uncommitted, if any
    const char* message;
  } cases[] = {
      {"a unique key the destination already holds",
       schema + "alter table Cuentas add constraint UQ_NOMBRE unique (NOMBRE);\n"
                "insert into Cuentas values (9, 'ZZ', 'O''Brien');\n"
                "insert into Cuentas values (1, 'AA', 'Caja vieja');\ncommit;\n",
       "", "violation of PRIMARY or UNIQUE KEY constraint \"UQ_NOMBRE\""},
      {"a row another transaction holds",
       schema + "insert into Cuentas values (3, 'AA', 'Tercera');\ncommit;\n",
       "update Cuentas set NOMBRE = 'Retenida' where CODIGO = 3", "update conflicts with concurrent update"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    End();
    Begin();
    CreateDatabase("Distribuidora", schema + rows);
    CreateDatabase("Distribuir", c.destination);
    std::vector<TRawRow> before;
    {
      TRawReader reader(EmbeddedSettings());
      before = reader.Destination("Cuentas");
    }
    TConnection other("Distribuir");
    other.SetCredentials(EmbeddedSettings().destino);
    TTransaction holder(other, kReadCommittedNoWait);
    TStatement hold(other, holder);
    if (!c.held.empty()) {
      other.Open();
      holder.StartTransaction();
      hold.SetSQL(c.held);
      hold.ExecQuery();
    }
    Open();
    modulo_->ContarRegistros("Cuentas");
    const std::string error = ErrorOf([&] { modulo_->PasarTabla("Cuentas"); });
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_TRUE(error.ends_with("\r\nTable Cuentas, row with SUCURSAL = 'AA' and CODIGO = '3'")) << error;
    EXPECT_FALSE(modulo_->tDestino.Active());
    if (holder.Active()) holder.Rollback();
    other.Close();
    // Nothing of the table is committed at shutdown either.
    modulo_->DataModuleDestroy();
    modulo_.reset();
    TRawReader reader(EmbeddedSettings());
    EXPECT_EQ(FirstDifference(before, reader.Destination("Cuentas")), "");
  }
}

// Rows of 20 KB, 600 of them: more than the copy reads ahead, in rows and in bytes.
// MALO, computed, cannot be read in row 400; RECHAZO is refused by the destination in
// the row whose CODIGO is given.
std::string BigRowsSchema(int refusedCodigo) {
  return "create table Notas (CODIGO integer not null primary key, NOTA blob sub_type text,"
         " MALO computed by (1 / (CODIGO - 400)), RECHAZO integer check (RECHAZO <> " +
         std::to_string(refusedCodigo) + "));\n";
}
const char* const kBigRows =
    "set term ^;\n"
    "execute block as declare i integer = 1; begin\n"
    "  while (i <= 600) do begin\n"
    "    insert into Notas (CODIGO, NOTA, RECHAZO) values (:i, lpad('', 20000, 'n') || :i, :i);\n"
    "    i = i + 1;\n"
    "  end\n"
    "end^\n"
    "set term ;^\n"
    "commit;\n";

int64_t CountInDestinationTransaction(TModulo& modulo) {
  TQuery count(modulo.Destino, modulo.tDestino);
  count.SetSQL("select count(*) from Notas");
  count.Open();
  int64_t rows = 0;
  std::memcpy(&rows, count.Fields().at(0).value.bytes.data(), sizeof rows);
  count.Close();
  return rows;
}

// Rows are read ahead of the copy; a source error surfaces where the row stands, after
// every row before it was written, with the message a plain read of the table gives.
TEST_F(TModuloTest, SourceRowThatCannotBeReadStopsTheCopyAtThatRow) {
  CreateDatabase("Distribuidora", BigRowsSchema(0) + kBigRows);
  CreateDatabase("Distribuir", BigRowsSchema(0));
  OpenStatementAtATime();
  std::string plainReadError;
  {
    TQuery plain(modulo_->Origen, modulo_->tOrigen);
    plain.SetSQL("Select * from Notas");
    plainReadError = ErrorOf([&] {
      for (plain.Open(); !plain.Eof(); plain.Next()) {
      }
    });
  }
  ASSERT_NE(plainReadError.find("divide by zero"), std::string::npos) << plainReadError;

  EXPECT_EQ(modulo_->ContarRegistros("Notas"), 600);
  EXPECT_EQ(ErrorOf([&] { modulo_->PasarTabla("Notas"); }),
            plainReadError + "\r\nTable Notas, row 400 (it could not be read)");
  // The open and the advances to rows 2 to 399; the one to row 400 failed.
  ASSERT_EQ(recorder_->sent.size(), 399u);
  EXPECT_EQ(recorder_->elsewhere, 0);
  const std::string head = "update or insert into Notas (CODIGO, NOTA, RECHAZO) values (";
  // Their notes go as parameters.
  EXPECT_EQ(recorder_->sent.back(), head + "'398', ?, '398');\r\n");
  EXPECT_EQ(modulo_->qDestino.SentText(), head + "'399', ?, '399');\r\n");
  EXPECT_FALSE(modulo_->tDestino.Active());
  EXPECT_EQ(CountInDestinationTransaction(*modulo_), 0);
}

// A statement refused while the reading is far ahead: the copy stops there, the reading
// stops with it, and the source is free again for the next table.
TEST_F(TModuloTest, RefusedStatementStopsTheReadingAheadWithTheCopy) {
  CreateDatabase("Distribuidora", BigRowsSchema(0) + kBigRows +
                                      "create table Listas (CODIGO integer not null primary key);"
                                      "insert into Listas values (7); commit;");
  CreateDatabase("Distribuir", BigRowsSchema(50) + "create table Listas (CODIGO integer not null primary key);");
  OpenStatementAtATime();
  const std::string error = ErrorOf([&] { modulo_->PasarTabla("Notas"); });
  EXPECT_NE(error.find("CHECK"), std::string::npos) << error;
  EXPECT_TRUE(error.ends_with("\r\nTable Notas, row with CODIGO = '50'")) << error;
  EXPECT_EQ(recorder_->sent.size(), 50u);
  EXPECT_EQ(CountInDestinationTransaction(*modulo_), 0);

  EXPECT_EQ(modulo_->ContarRegistros("Listas"), 1);
  modulo_->PasarTabla("Listas");
  EXPECT_EQ(recorder_->sent.back(), "update or insert into Listas (CODIGO) values ('7');\r\n");
  EXPECT_EQ(recorder_->elsewhere, 0);
}

// A row whose statement would pass the server's limit goes by more than one statement;
// a value that alone passes it goes as a blob parameter.
TEST_F(TModuloTest, RowsPastTheStatementLimitAreSplitAndAValueThatAloneGoesAsABlob) {
  const TCharset binary{"NONE", 1};  // a blob without a character set goes as its bytes
  const auto literalBytes = [&](size_t valueBytes) {
    std::string literal;
    AppendLiteral(literal, FieldData{FieldKind::Blob, 0, false, std::string(valueBytes, 'z'), &binary}, 3);
    return literal.size();
  };
  // The statement of a row alone, and of its value alone.
  const auto rowBytes = [&](size_t valueBytes) {
    return std::string("update or insert into Fotos (CODIGO, FOTO, CHICA) values ('1', , _NONE 'x');\r\n").size() +
           literalBytes(valueBytes);
  };
  const auto valueBytes = [&](size_t valueBytes) {
    return std::string("update Fotos set FOTO =  where CODIGO = '1';\r\n").size() + literalBytes(valueBytes);
  };
  const auto largest = [](const auto& bytes) {
    size_t fits = 0;
    for (size_t step = kMaxStatementBytes; step > 0; step /= 2)
      while (bytes(fits + step) <= kMaxStatementBytes) fits += step;
    return fits;
  };
  const size_t largestRow = largest(rowBytes), largestValue = largest(valueBytes);
  ASSERT_LT(largestRow, largestValue);

  const char* schema =
      "create table Listas (CODIGO integer not null primary key, NOMBRE varchar(30));"
      "create table Fotos (CODIGO integer not null primary key, FOTO blob sub_type binary not null,"
      " CHICA blob sub_type binary);";
  CreateDatabase("Distribuidora", schema);
  CreateDatabase("Distribuir", schema);
  for (const char* file : {"/Distribuidora.fdb", "/Distribuir.fdb"}) RunCommand("gfix -write async " + Folder() + file);
  // Padded with a long pattern: each pattern is a segment of the blob.
  const auto blob = [](size_t bytes) {
    return "rpad(cast('' as blob sub_type binary), " + std::to_string(bytes) + ", rpad('', 32000, 'z'))";
  };
  RunSql("Distribuidora",
         "insert into Listas values (1, 'Mayorista'); insert into Listas values (2, 'Minorista');"
         "insert into Fotos values (1, " + blob(largestRow) + ", x'01');"
         "insert into Fotos values (2, " + blob(largestRow + 1) + ", x'02');"
         "insert into Fotos values (3, " + blob(largestValue) + ", null); commit;");
  Open();
  modulo_->PasarTabla("Listas");
  modulo_->PasarTabla("Fotos");
  {
    TRawReader reader(EmbeddedSettings());
    EXPECT_EQ(FirstDifference(reader.Source("Fotos"), reader.Destination("Fotos")), "");
  }

  // A value whose statement alone would pass it goes after its row as a blob parameter.
  modulo_->TerminarLectura();
  RunSql("Distribuidora", "insert into Fotos values (4, " + blob(largestValue + 1) + ", x'04'); commit;");
  modulo_->PasarTabla("Fotos");
  modulo_->DataModuleDestroy();
  modulo_.reset();
  TRawReader reader(EmbeddedSettings());
  EXPECT_EQ(FirstDifference(reader.Source("Listas"), reader.Destination("Listas")), "");
  EXPECT_EQ(FirstDifference(reader.Source("Fotos"), reader.Destination("Fotos")), "");
}

TEST_F(TModuloTest, CountAboveThirtyTwoBitsIsAnOverflow) {
  CreateDatabase("Distribuidora", "create table Listas (CODIGO integer); insert into Listas values (1); commit;");
  CreateDatabase("Distribuir");
  Open();
  EXPECT_EQ(modulo_->ContarRegistros("Listas"), 1);
  // No table here has 2^31 rows; a union puts such a count in the first row.
  const std::string huge =
      "rdb$database union all select cast(2147483648 as bigint) from rdb$database order by 1 desc";
  EXPECT_EQ(ErrorOf([&] { modulo_->ContarRegistros(huge); }),
            "Overflow while converting variant of type (Int64) into type (Integer)");
  EXPECT_TRUE(modulo_->qTotal.Active());
}

// Into an empty destination, in the blocks of the embedded engine and in those of a slow
// link, whose statements each run by EXECUTE STATEMENT.
TEST_F(TModuloTest, WholeRunCopiesEveryDemoRowValueForValue) {
  for (const bool executeEach : {false, true}) {
    SCOPED_TRACE(executeEach ? "each executed" : "the link's blocks");
    End();
    Begin();
    CreateDemoDatabases(300);
    // With the demo's hand-made rows, which hold the awkward values.
    EXPECT_EQ(RunCommand("isql-fb -q -b -ch UTF8 -user SYSDBA -i " + SourceDir() + "/scripts/sql/demo-rows.sql " +
                         Folder() + "/Distribuidora.fdb"),
              "");
    Open();
    if (executeEach) modulo_->SetBlockLimits(ExecutedEach(400));
    RunAndCompareEveryTable();
  }
}

TEST_F(TModuloTest, WholeRunOverDialectOneDatabasesCopiesValueForValue) {
  const std::string schema = ReadFile(SourceDir() + "/tests/sql/dialect1-schema.sql");
  const std::string rows = ReadFile(SourceDir() + "/tests/sql/dialect1-rows.sql");
  ASSERT_FALSE(schema.empty() || rows.empty());
  CreateDatabase("Distribuidora", schema + rows, 1);
  CreateDatabase("Distribuir", schema, 1);
  Open();
  ASSERT_EQ(modulo_->Origen.Dialect(), 1);
  ASSERT_EQ(modulo_->Destino.Dialect(), 1);
  RunAndCompareEveryTable();
}

}  // namespace
}  // namespace pasaje::test
