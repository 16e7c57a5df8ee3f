// A destination that cannot take the rows, and values that try to break out of
// their literal: the run stops with the server's message or copies every byte,
// never anything in between.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UModulo.h"
#include "UPasaje.h"
#include "db_error.h"
#include "support/copied_tables.h"
#include "support/firebird_fixture.h"
#include "support/hex.h"
#include "support/program_driver.h"
#include "support/raw_rows.h"

namespace pasaje::test {
namespace {

// A WIN1252 text literal written in hex, so that no byte of the value is ever in a script as text.
std::string TextHex(const std::string& bytes) { return "_win1252 x'" + Hex(bytes) + "'"; }

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("not in the schema: " + from);
  return text.replace(at, from.size(), to);
}

// What the operator saw when a run was started and the window closed after the
// first error box (or after the run ended without one).
struct TStoppedRun {
  TProgramRun run;
  std::string label;
  bool buttonEnabled = true;
};

TStoppedRun RunUntilStopped() {
  TStoppedRun stopped;
  bool closed = false;
  stopped.run = RunProgram([](TPasaje& window) { ClickButton(window); },
                           [&](TPasaje& window) {
                             if (closed || (BoxesShown() == 0 && !window.Ejecutar->isEnabled())) return;
                             closed = true;
                             stopped.label = window.Tabla->text().toStdString();
                             stopped.buttonEnabled = window.Ejecutar->isEnabled();
                             window.close();
                           });
  return stopped;
}

using TBrokenDestinationTest = TProgramTest;

TEST_F(TBrokenDestinationTest, EachFaultStopsTheRunAtThatTableWithTheServersMessage) {
  const std::string schema = ReadFile(SourceDir() + "/scripts/sql/schema.sql");
  const std::string cuentas = schema.substr(schema.find("create table CUENTAS"));
  const std::string cuentasTable = cuentas.substr(0, cuentas.find(");") + 2);
  const struct {
    const char* fault;
    std::string destination;
    const char* message;
  } cases[] = {
      {"table missing", Replace(schema, cuentasTable, ""), "Table unknown\r\nCUENTAS"},
      {"column missing", Replace(schema, "  NOMBRE_FANTASIA  varchar(60),\n", ""), "Column unknown\r\nNOMBRE_FANTASIA"},
      {"column too short", Replace(schema, "RAZON_SOCIAL     varchar(80)", "RAZON_SOCIAL     varchar(4)"),
       "string right truncation"},
      {"column of another kind", Replace(schema, "FECHA_ALTA       date,\n  ULTIMA_COMPRA", "FECHA_ALTA       integer,\n  ULTIMA_COMPRA"),
       "conversion error from string"},
      {"no primary key",
       Replace(schema, "OBSERVACIONES    blob sub_type text,\n  constraint PK_CUENTAS primary key (CODIGO)",
               "OBSERVACIONES    blob sub_type text"),
       "Primary key required on table CUENTAS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    End();
    Begin();
    CreateDatabase("Distribuidora", schema);
    RunCommand(SourceDir() + "/scripts/generate-demo-data " + Folder() + "/Distribuidora.fdb 20");
    CreateDatabase("Distribuir", c.destination);

    const TStoppedRun stopped = RunUntilStopped();
    ASSERT_EQ(stopped.run.boxes.size(), 1u);
    EXPECT_NE(stopped.run.boxes[0].text.find(c.message), std::string::npos) << stopped.run.boxes[0].text;
    EXPECT_TRUE(stopped.label.starts_with("Stopped at Cuentas by an error<br>")) << stopped.label;
    EXPECT_FALSE(stopped.buttonEnabled);
    EXPECT_EQ(stopped.run.exitCode, 0);

    ExpectTablesCopied(EmbeddedSettings(), {"Nivel1", "Nivel2", "Nivel3", "Nivel4", "Articulos"});
    TRawReader reader(EmbeddedSettings());
    for (const char* table : {"Direcciones", "Comunicaciones", "Vendedores", "Listas", "Coeficientes"})
      EXPECT_TRUE(reader.Destination(table).empty()) << table << " was copied after the failure";
  }
}

class THostileValuesTest : public TFirebirdTest {
 protected:
  void Open() {
    modulo_ = std::make_unique<TModulo>(EmbeddedSettings());
    modulo_->DataModuleCreate();
  }
  void Close() {
    if (modulo_) modulo_->DataModuleDestroy();
    modulo_.reset();
  }
  void TearDown() override {
    Close();
    TFirebirdTest::TearDown();
  }
  std::string CopyError(const std::string& table) {
    try {
      modulo_->ContarRegistros(table);
      modulo_->PasarTabla(table);
    } catch (const EDatabaseError& error) {
      return error.what();
    }
    return {};
  }
  std::unique_ptr<TModulo> modulo_;
};

const char* kHostileSchema =
    "create table CUENTAS (CODIGO integer not null primary key, RAZON_SOCIAL varchar(200),"
    " OBSERVACIONES blob sub_type text, FOTO blob sub_type binary);\n"
    "create table ARTICULOS (CODIGO integer not null primary key, DESCRIPCION varchar(80));\n";

TEST_F(THostileValuesTest, ReachTheDestinationByteForByteAndRunNothingElse) {
  using namespace std::string_literals;
  const std::vector<std::string> values = {
      "'); delete from Cuentas; --",
      "x'); delete from Articulos; commit; --",
      "', NULL, NULL); delete from Cuentas where '1' = '1",
      "'",
      "''",
      "O'Brien",
      "'x'",
      "\\",
      "\\'); delete from Cuentas; --",
      "C:\\dir\\n\\t\\0\\'",
      "?",
      "? = ?",
      ":nombre",
      ":1 ::x :'",
      "l\xednea 1\r\nl\xednea 2\nl\xednea 3\r",
      "\r\n",
      "a\0b"s,
      "\0"s,
      "\0'\0"s,
      "/* sin cerrar",
      "*/ --",
      ";",
      "set term ^ ;",
      "\xe1\xe9\xed\xf3\xfa\xf1\xd1\x80 \"comillas\" `x` \xab\xbb",
      "",
      "   ",
  };
  std::string allBytes;
  for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);

  std::string source;
  std::vector<std::vector<std::string>> expected;  // CODIGO, RAZON_SOCIAL, OBSERVACIONES, FOTO
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string& v = values[i];
    const std::string note = v + "\0'\r\n"s + v;
    const std::string picture = v + allBytes;
    source += "insert into CUENTAS values (" + std::to_string(i + 1) + ", " + TextHex(v) + ", cast(" +
              TextHex(note) + " as blob sub_type text), x'" + Hex(picture) + "');\n";
    expected.push_back({std::to_string(i + 1), v, note, picture});
  }
  // Values whose statement passes 64 KiB while no literal passes the server's 65,535 bytes.
  const std::string pattern = "'); delete from Cuentas; --\0\r\n\\?:"s;
  std::string longNote;
  while (longNote.size() < 65535) longNote += pattern;
  longNote.resize(65535);
  std::string longPicture;
  while (longPicture.size() < 65535) longPicture += allBytes;
  longPicture.resize(65535);
  source += "insert into CUENTAS values (100, " + TextHex(std::string(200, '\'')) +
            ", rpad(cast('' as blob sub_type text), 40000, ''''), null);\n"
            "insert into CUENTAS values (101, null, rpad(cast('' as blob sub_type text), 65535, " +
            TextHex(pattern) + "), rpad(cast('' as blob sub_type binary), 65535, x'" + Hex(allBytes) + "'));\n";
  expected.push_back({"100", std::string(200, '\''), std::string(40000, '\''), ""});
  expected.push_back({"101", "", longNote, longPicture});

  CreateDatabase("Distribuidora", kHostileSchema + source + "insert into ARTICULOS values (1, 'origen');\ncommit;\n");
  CreateDatabase("Distribuir", std::string(kHostileSchema) +
                                   "insert into CUENTAS values (900, 'queda', 'queda', x'00');\n"
                                   "insert into ARTICULOS values (7, 'queda');\ncommit;\n");
  Open();
  EXPECT_EQ(CopyError("Cuentas"), "");
  Close();

  TRawReader reader(EmbeddedSettings());
  const auto sourceRows = reader.Source("Cuentas");
  auto copied = reader.Destination("Cuentas");
  ASSERT_EQ(copied.size(), sourceRows.size() + 1);
  // The destination's own row is still there, and every other row is the source's.
  const auto own = std::find_if(copied.begin(), copied.end(), [](const TRawRow& row) { return row[1].second == "queda"; });
  ASSERT_NE(own, copied.end());
  copied.erase(own);
  EXPECT_EQ(FirstDifference(sourceRows, copied), "");
  // And the source holds what the script meant (the test data itself went in unchanged).
  for (const auto& want : expected) {
    const auto row = std::find_if(copied.begin(), copied.end(), [&](const TRawRow& r) {
      int32_t key;
      std::memcpy(&key, r[0].second.data(), sizeof key);
      return std::to_string(key) == want[0];
    });
    ASSERT_NE(row, copied.end()) << want[0];
    for (int c = 1; c <= 3; ++c) {
      if (!(*row)[c].first || !want[c].empty()) {
        EXPECT_EQ((*row)[c].second, want[c]) << "row " << want[0] << " column " << c;
      }
    }
  }
  // Nothing but the copy ran: the other table is as it was.
  const auto articulos = reader.Destination("Articulos");
  ASSERT_EQ(articulos.size(), 1u);
  EXPECT_EQ(articulos[0][1].second, "queda");
}

// Into a WIN1252 destination, from a UTF8 source: the table stops at the row, naming
// the column, and nothing of the value arrives in another form.
TEST_F(THostileValuesTest, TextTheDestinationCannotTakeStopsTheRunUnaltered) {
  const struct {
    const char* what;
    std::string definition;  // the source's RAZON_SOCIAL or OBSERVACIONES
    std::string value;       // a literal for it
    const char* column;      // that the message names
    // Why, where it is the program's own word: a blob long enough to go as a parameter is
    // carried by the program, not by the server.
    std::string why = "Cannot transliterate character between character sets";
  } cases[] = {
      {"Greek in a UTF8 column", "RAZON_SOCIAL varchar(50) character set UTF8", "_utf8 x'CEA9'",
       "RAZON_SOCIAL"},
      {"Cyrillic in a UTF8 column", "RAZON_SOCIAL varchar(50) character set UTF8",
       "_utf8 x'" + Hex("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82") + "'",
       "RAZON_SOCIAL"},
      {"Chinese in a UTF8 column", "RAZON_SOCIAL varchar(50) character set UTF8",
       "_utf8 x'" + Hex("\xe6\xbc\xa2\xe5\xad\x97") + "'",
       "RAZON_SOCIAL"},
      {"an emoji in a UTF8 column", "RAZON_SOCIAL varchar(50) character set UTF8",
       "_utf8 x'" + Hex("ok \xf0\x9f\x98\x80") + "'",
       "RAZON_SOCIAL"},
      {"Chinese after WIN1252 letters in a UTF8 text BLOB", "OBSERVACIONES blob sub_type text character set UTF8",
       "_utf8 x'" + Hex("\xc3\xb1" "and\xc3\xba \xe6\xbc\xa2\xe5\xad\x97") + "'",
       "OBSERVACIONES"},
      {"Chinese past the literal limit in a UTF8 text BLOB", "OBSERVACIONES blob sub_type text character set UTF8",
       "rpad(cast('' as blob sub_type text character set UTF8), 40000, _utf8 x'" +
           Hex("\xc3\xb1" "and\xc3\xba \xe6\xbc\xa2") + "')",
       "OBSERVACIONES",
       "The value holds the character U+6F22 at position 9, which WIN1252, the destination column's set, does not "
       "have."},
  };
  // Row by row, and in blocks, where the row is redone alone once its block fails.
  for (const auto& c : cases)
  for (const std::optional<size_t> rowsPerBlock : {std::optional<size_t>(), std::optional<size_t>(10)}) {
    SCOPED_TRACE(std::string(c.what) + (rowsPerBlock ? " in blocks" : ""));
    Close();
    End();
    Begin();
    const bool text = c.definition.starts_with("RAZON_SOCIAL");
    const std::string schema = "create table CUENTAS (CODIGO integer not null primary key, " +
                               (text ? c.definition : "RAZON_SOCIAL varchar(200)") + ", " +
                               (text ? "OBSERVACIONES blob sub_type text" : c.definition) + ");\n";
    // A first row that copies (a UTF8 text whose letters all exist in WIN1252), then the one that cannot.
    CreateDatabase("Distribuidora", schema + "insert into CUENTAS values (1, _utf8 x'" + Hex("\xc3\xb1" "and\xc3\xba \xe2\x82\xac") +
                                        "', null);\n" + "insert into CUENTAS (CODIGO, " +
                                        (text ? "RAZON_SOCIAL" : "OBSERVACIONES") + ") values (2, " + c.value +
                                        ");\ncommit;\n");
    CreateDatabase("Distribuir",
                   "create table CUENTAS (CODIGO integer not null primary key, RAZON_SOCIAL varchar(200),"
                   " OBSERVACIONES blob sub_type text);\n");
    Open();
    if (rowsPerBlock) modulo_->SetBlockLimits(CompiledTogether(*rowsPerBlock));
    const std::string error = CopyError("Cuentas");
    EXPECT_TRUE(error.ends_with(c.why + "\r\nTable Cuentas, row with CODIGO = '2', column " + std::string(c.column)))
        << error;
    Close();

    // The table is copied whole or not at all: not even the row that could be read stays.
    TRawReader reader(EmbeddedSettings());
    EXPECT_TRUE(reader.Destination("Cuentas").empty());
  }
}

}  // namespace
}  // namespace pasaje::test
