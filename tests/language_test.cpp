// The program's texts in the language of the locale: Spanish under a Spanish one,
// English under any other, the server's own messages as the server wrote them. The
// same outputs are read under each: --help, a usage error, the lines of --run and
// --verify, the error box and the label at the end of a run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "UPasaje.h"
#include "support/child_process.h"
#include "support/firebird_fixture.h"
#include "support/program_driver.h"

namespace pasaje::test {
namespace {

class TLanguageTest : public TProgramTest {
 protected:
  static void SetLocale(const char* lang, const char* language = nullptr) {
    setenv("LANG", lang, 1);
    if (language)
      setenv("LANGUAGE", language, 1);
    else
      unsetenv("LANGUAGE");
  }

  // Demo databases whose destination Cuentas has too short a RAZON_SOCIAL: the copy
  // stops at its first row, after the four Nivel tables and Articulos.
  void CreateShortDestinationColumn() {
    const std::string schema = ReadFile(SourceDir() + "/scripts/sql/schema.sql");
    CreateDatabase("Distribuidora", schema);
    RunCommand(SourceDir() + "/scripts/generate-demo-data " + Folder() + "/Distribuidora.fdb 20");
    std::string shorter = schema;
    const std::string column = "RAZON_SOCIAL     varchar(80)";
    CreateDatabase("Distribuir", shorter.replace(shorter.find(column), column.size(), "RAZON_SOCIAL     varchar(4)"));
  }
};

TEST_F(TLanguageTest, HelpAndUsageErrorsSpeakTheLanguageOfTheLocale) {
  const struct {
    const char* lang;
    const char* language;  // LANGUAGE, GNU's list of languages by preference
    const char* help;      // how --help begins
    const char* usage;     // the whole of a usage error
  } cases[] = {
      {"C", nullptr, "Usage: pasaje [--run [--changed-only]]",
       "pasaje: unknown option '--bogus'\nTry 'pasaje --help' for more information.\n"},
      {"es_AR.UTF-8", nullptr, "Uso: pasaje [--run [--changed-only]]",
       "pasaje: opci\xc3\xb3n desconocida '--bogus'\nPruebe 'pasaje --help' para m\xc3\xa1s informaci\xc3\xb3n.\n"},
      {"es_ES.UTF-8", nullptr, "Uso: pasaje [--run [--changed-only]]",
       "pasaje: opci\xc3\xb3n desconocida '--bogus'\nPruebe 'pasaje --help' para m\xc3\xa1s informaci\xc3\xb3n.\n"},
      // A language the program does not speak, and LANGUAGE beside the C locale, give English.
      {"de_DE.UTF-8", nullptr, "Usage: pasaje [--run [--changed-only]]", "pasaje: unknown option '--bogus'\n"},
      {"C.UTF-8", "es", "Usage: pasaje [--run [--changed-only]]", "pasaje: unknown option '--bogus'\n"},
      // LANGUAGE names the preferred language beside any other locale.
      {"en_US.UTF-8", "es_MX:en", "Uso: pasaje [--run [--changed-only]]", "pasaje: opci\xc3\xb3n desconocida '--bogus'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + " " + (c.language ? c.language : ""));
    SetLocale(c.lang, c.language);
    for (const char* option : {"--help", "-h"}) {
      const TChildRun help = RunPasajeProcess({option});
      EXPECT_EQ(help.exitCode, 0);
      EXPECT_TRUE(help.out.starts_with(c.help)) << help.out;
    }
    const TChildRun usage = RunPasajeProcess({"--run", "--bogus"});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_TRUE(usage.err.starts_with(c.usage)) << usage.err;
  }
}

TEST_F(TLanguageTest, RunLinesInSpanishWithTheServersMessageAsItCame) {
  CreateShortDestinationColumn();
  const struct {
    const char* lang;
    const char* table;     // a table's line
    const char* row;       // the line naming the row the copy stopped at
    const char* summary;   // the start of the last line
    const char* compared;  // --verify's line of the table not copied, and its last line
    const char* verified;
  } cases[] = {
      {"C", "Articulos: \\d+ rows in \\d+\\.\\d s", "Table Cuentas, row with CODIGO = '1', column RAZON_SOCIAL.",
       "Stopped by an error: 5 of 11 tables copied (", "Cuentas: 0 rows equal, \\d+ rows missing in the destination",
       "Not equal: \\d+ source rows in \\d+\\.\\d s; differences in Cuentas, .*"},
      {"es_AR.UTF-8", "Articulos: \\d+ registros en \\d+,\\d s",
       "Tabla Cuentas, fila con CODIGO = '1', columna RAZON_SOCIAL.",
       "Detenida por un error: 5 de 11 tablas copiadas (",
       "Cuentas: 0 registros iguales, \\d+ registros que faltan en el destino",
       "No iguales: \\d+ registros de origen en \\d+,\\d s; diferencias en Cuentas, .*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    SetLocale(c.lang);
    const TChildRun run = RunPasajeUndated({"--run"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(std::regex_search(run.err, std::regex(std::string("(^|\n)") + c.table + "\n"))) << run.err;
    EXPECT_NE(run.err.find("pasaje: Cuentas: arithmetic exception, numeric overflow, or string truncation\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(std::string("\npasaje: ") + c.row + "\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(std::string("\n") + c.summary), std::string::npos) << run.err;

    const TChildRun verify = RunPasajeUndated({"--verify"});
    EXPECT_EQ(verify.exitCode, 1) << verify.err;
    EXPECT_TRUE(std::regex_search(verify.err, std::regex(std::string("\n") + c.compared + "\n"))) << verify.err;
    EXPECT_TRUE(std::regex_search(verify.err, std::regex(std::string("\n") + c.verified + "\n$"))) << verify.err;
  }
}

TEST_F(TLanguageTest, ErrorBoxAndItsButtonInSpanish) {
  CreateShortDestinationColumn();
  const struct {
    const char* lang;
    const char* row;
    const char* end;
    const char* button;
  } cases[] = {
      {"C", "\r\nTable Cuentas, row with CODIGO = '1', column RAZON_SOCIAL.\r\n\r\n",
       "Copied and committed: Nivel1, Nivel2, Nivel3, Nivel4, Articulos.\r\n"
       "Not copied: Cuentas, Direcciones, Comunicaciones, Vendedores, Listas, Coeficientes.\r\n"
       "Start the program again to copy them.",
       "OK"},
      {"es_AR.UTF-8", "\r\nTabla Cuentas, fila con CODIGO = '1', columna RAZON_SOCIAL.\r\n\r\n",
       "Copiadas y confirmadas: Nivel1, Nivel2, Nivel3, Nivel4, Articulos.\r\n"
       "Sin copiar: Cuentas, Direcciones, Comunicaciones, Vendedores, Listas, Coeficientes.\r\n"
       "Inicie el programa de nuevo para copiarlas.",
       "Aceptar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    SetLocale(c.lang);
    const TProgramRun run = RunProgram([](TPasaje& window) {
      ClickButton(window);
      window.close();
    });
    ASSERT_EQ(run.boxes.size(), 1u);
    const std::string& text = run.boxes[0].text;
    EXPECT_TRUE(text.starts_with("arithmetic exception, numeric overflow, or string truncation")) << text;
    EXPECT_NE(text.find(c.row), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(c.end)) << text;
    EXPECT_EQ(run.boxes[0].button, c.button);
  }
}

TEST_F(TLanguageTest, TheLabelSaysWhenTheCopyFinished) {
  CreateDemoDatabases(20);
  const struct {
    const char* lang;
    const char* label;
  } cases[] = {
      {"C", "Copy finished: \\d+ rows in \\d+\\.\\d s"},
      {"es_AR.UTF-8", "Copia terminada: \\d+ registros en \\d+,\\d s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    SetLocale(c.lang);
    std::string label;
    bool full = false;
    const TProgramRun run = RunProgram([&](TPasaje& window) {
      ClickButton(window);
      label = window.Tabla->text().toStdString();
      full = window.Progreso->value() == window.Progreso->maximum() && window.Progreso->maximum() > 0;
      window.close();
    });
    EXPECT_TRUE(run.boxes.empty()) << run.boxes[0].text;
    EXPECT_TRUE(std::regex_match(label, std::regex(c.label))) << label;
    EXPECT_TRUE(full);
  }
}

// The English words that once came inside Spanish lines; the server's own messages may
// hold them, the program's lines may not.
const std::regex kEnglish("\\b(process|user|from|with|scale|bytes|True|False)\\b");

// An array of another shape, and a boolean that differs: Spanish words under a Spanish
// locale, SQL's TRUE and FALSE (as its NULL) in every language.
TEST_F(TLanguageTest, ArrayShapesAndBooleansInSpanishLines) {
  const std::string schema = ReadFile(SourceDir() + "/scripts/sql/schema.sql");
  CreateDatabase("Distribuidora", schema + "alter table NIVEL2 add CUOTAS numeric(9,2)[0:2]; commit;"
                                           "insert into NIVEL1 values (1, 'Bebidas', 'BEB', true); commit;");
  CreateDatabase("Distribuir", schema + "alter table NIVEL2 add CUOTAS char(4)[0:2]; commit;"
                                        "insert into NIVEL1 values (1, 'Bebidas', 'BEB', false); commit;");
  const struct {
    const char* lang;
    const char* shape;     // the line that names both shapes
    const char* boolean;   // --verify's line of the boolean
  } cases[] = {
      {"C", "holds an array of INTEGER with scale -2[0:2], and in the destination an array of CHAR(4 bytes) "
            "CHARACTER SET WIN1252[0:2]",
       "  Nivel1 CODIGO = '1', ACTIVO: source TRUE, destination FALSE\n"},
      {"es_AR.UTF-8", "un arreglo de INTEGER con escala -2[0:2], y en el destino un arreglo de CHAR(4 octetos) "
                      "CHARACTER SET WIN1252[0:2]",
       "  Nivel1 CODIGO = '1', ACTIVO: origen TRUE, destino FALSE\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    SetLocale(c.lang);
    // Compared before the copy, which copies Nivel1 and stops at Nivel2.
    const TChildRun verify = RunPasajeUndated({"--verify"});
    EXPECT_EQ(verify.exitCode, 1) << verify.err;
    EXPECT_NE(verify.err.find(c.boolean), std::string::npos) << verify.err;
    const TChildRun run = RunPasajeUndated({"--run"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find(c.shape), std::string::npos) << run.err;
    RunSql("Distribuir", "update NIVEL1 set ACTIVO = false; commit;");
    if (std::string(c.lang) != "C") {
      EXPECT_FALSE(std::regex_search(run.err, kEnglish)) << run.err;
      EXPECT_FALSE(std::regex_search(verify.err, kEnglish)) << verify.err;
    }
  }
}

// The system's reason why the client library cannot be loaded, in the language of the
// locale, under --run as in the window's box. The locale is compiled for the test, since a
// machine may have none but C.
TEST_F(TLanguageTest, ClientLibraryThatCannotBeLoadedInSpanishEverywhere) {
  const std::string locales = Folder() + "/locales";
  std::filesystem::create_directories(locales);
  RunCommand("localedef -i es_AR -f UTF-8 " + locales + "/es_AR.UTF-8");
  ASSERT_TRUE(std::filesystem::exists(locales + "/es_AR.UTF-8")) << "localedef (package locales) made no locale";
  setenv("LOCPATH", locales.c_str(), 1);
  setenv("PASAJE_FBCLIENT", "/nonexistent/libfbclient.so", 1);
  SetLocale("es_AR.UTF-8");
  const std::string why = "No se puede cargar la biblioteca cliente de Firebird /nonexistent/libfbclient.so: "
                          "/nonexistent/libfbclient.so: no se puede abrir el fichero del objeto compartido: "
                          "No existe el fichero o el directorio.";
  const TChildRun run = RunPasajeUndated({"--run"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "pasaje: " + why + "\n");
  const TProgramRun window = RunProgram();
  unsetenv("PASAJE_FBCLIENT");
  unsetenv("LOCPATH");
  EXPECT_EQ(window.exitCode, 1);
  ASSERT_EQ(window.boxes.size(), 1u);
  EXPECT_EQ(window.boxes[0].text, why);
  EXPECT_FALSE(window.windowShown);
}

}  // namespace
}  // namespace pasaje::test
