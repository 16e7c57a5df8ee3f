// Blobs longer than the link's threshold go as parameters of their row's own statement,
// their content in pieces: one statement a row, so the destination's triggers fire once
// for it; the same bytes, or in another set the same characters; and the statement waits
// for a row another transaction holds and names its row, as every statement does.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "UModulo.h"
#include "data_link.h"
#include "db_statement.h"
#include "support/blob_rows.h"
#include "support/copy_and_compare.h"
#include "support/raw_rows.h"

namespace pasaje::test {
namespace {

using namespace std::chrono_literals;

class TBlobParameterTest : public TCopyAndCompareTest {};

// The row statements the destination executed, as the source's ticks see them: a row
// alone is executed before the next row is read.
class TSentTexts : public TDataLink {
 public:
  explicit TSentTexts(TModulo& modulo) : modulo_(modulo) {}
  void DataChange() override { sent.insert(modulo_.qDestino.SentText()); }
  std::set<std::string> sent;

 private:
  TModulo& modulo_;
};

std::string Bytes(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed) % 256);
  return bytes;
}

TEST_F(TBlobParameterTest, BlobsPastTheThresholdGoAsParametersOfTheirRowsOwnStatement) {
  const std::string schema =
      "create table Fotos (CODIGO integer not null primary key, FOTO blob sub_type binary, "
      "NOTA blob sub_type text character set UTF8, NOMBRE varchar(10)); commit;";
  CreateDatabase("Distribuidora", schema, 3, "UTF8");
  // Every write of a row counted once by the destination.
  CreateDatabase("Distribuir",
                 schema +
                     "create table Escrituras (FILAS integer); insert into Escrituras values (0); commit;"
                     "set term ^; create trigger Contar for Fotos after insert or update as begin "
                     "update Escrituras set FILAS = FILAS + 1; end^ set term ;^ commit;",
                 3, "UTF8");
  // The threshold itself goes as a literal, a byte more as a parameter.
  const std::string atThreshold = Bytes(1000, 1), pastIt = Bytes(1001, 2);
  const std::string note = std::string(1500, 'n') + "\xC3\xB1";
  const auto insert = [&](int codigo, const std::string& foto, const std::string& nota) {
    InsertBlob(EmbeddedSettings().origen, "Distribuidora",
               "insert into Fotos values (" + std::to_string(codigo) + ", ?, '" + nota + "', 'r" +
                   std::to_string(codigo) + "')",
               [&](const auto& write) { write(foto); });
  };
  insert(1, atThreshold, "corta");
  insert(2, pastIt, "corta");
  insert(3, pastIt, note);
  RunSql("Distribuidora", "insert into Fotos values (4, null, null, null); commit;");

  TModulo modulo(EmbeddedSettings());
  modulo.SetParameterBlobs(1000);
  modulo.SetBlockLimits(CompiledTogether(1));
  TSentTexts texts(modulo);
  modulo.qOrigen.SetDataLink(&texts);
  modulo.DataModuleCreate();
  modulo.PasarTabla("Fotos");
  modulo.DataModuleDestroy();

  const std::string head = "update or insert into Fotos (CODIGO, FOTO, NOTA, NOMBRE) values (";
  EXPECT_EQ(texts.sent.count(head + "'2', ?, _UTF8 'corta', _UTF8 'r2');\r\n"), 1u);
  EXPECT_EQ(texts.sent.count(head + "'3', ?, ?, _UTF8 'r3');\r\n"), 1u);
  EXPECT_TRUE(std::any_of(texts.sent.begin(), texts.sent.end(),
                          [&](const std::string& text) { return text.starts_with(head + "'1', _NONE '"); }));
  EXPECT_TRUE(Compare("Fotos").Equal());
  const std::vector<TRawRow> copied =
      QueryRows(EmbeddedSettings().destino, "Distribuir", "select FOTO, NOTA from Fotos order by CODIGO");
  ASSERT_EQ(copied.size(), 4u);
  EXPECT_TRUE(copied[1][0].second == pastIt);
  EXPECT_TRUE(copied[2][1].second == note);
  EXPECT_TRUE(copied[3][0].first && copied[3][1].first) << "NULLs stay NULL";
  const std::vector<TRawRow> writes =
      QueryRows(EmbeddedSettings().destino, "Distribuir", "select cast(FILAS as varchar(9)) from Escrituras");
  EXPECT_EQ(writes.at(0).at(0).second, "4");
}

// From the row's own bytes, the text is carried into the destination's set piece by piece
// as its literal would be: the same characters, or the table stops naming row and column.
TEST_F(TBlobParameterTest, TextInAnotherSetIsCarriedAcrossItsPieces) {
  // 200 KB of text, ñ standing across each edge of the pieces the content is written in
  // (65,535 bytes, as the client takes them) in its UTF-8 form.
  std::string utf8(200000, 'a'), win1252;
  for (size_t edge = 65535; edge < utf8.size(); edge += 65535) utf8.replace(edge - 1, 2, "\xC3\xB1");
  for (size_t i = 0; i < utf8.size(); ++i) {
    const bool enye = utf8.compare(i, 2, "\xC3\xB1") == 0;
    win1252 += enye ? '\xF1' : utf8[i];
    if (enye) ++i;
  }
  // ā, which WIN1252 lacks, across the first piece's edge.
  const std::string lacking = std::string(65534, 'a') + "\xC4\x81" + std::string(100000, 'a');
  const struct {
    const char *from, *to;
    std::string source, expected, stop;
  } cases[] = {
      {"WIN1252", "UTF8", win1252, utf8, ""},
      {"UTF8", "WIN1252", utf8, win1252, ""},
      {"UTF8", "WIN1252", lacking, "",
       "The value holds the character U+0101 at position 65535, which WIN1252, the destination column's set, does "
       "not have.\r\nTable Notas, row with CODIGO = '1', column TEXTO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " into " + c.to);
    const auto schema = [](const std::string& set) {
      return "create table Notas (CODIGO integer not null primary key, TEXTO blob sub_type text character set " + set +
             "); commit;";
    };
    CreateDatabase("Distribuidora", schema(c.from), 3, "UTF8");
    CreateDatabase("Distribuir", schema(c.to) + "insert into Notas values (1, 'antes'); commit;", 3, "UTF8");
    InsertBlob(EmbeddedSettings().origen, "Distribuidora", "insert into Notas values (1, ?)",
               [&](const auto& write) { write(c.source); });
    const std::string error = CopyError("Notas");
    const std::vector<TRawRow> copied =
        QueryRows(EmbeddedSettings().destino, "Distribuir", "select TEXTO from Notas");
    ASSERT_EQ(copied.size(), 1u);
    if (c.stop.empty()) {
      EXPECT_EQ(error, "");
      EXPECT_TRUE(copied[0][0].second == c.expected) << "a text of " << copied[0][0].second.size() << " bytes";
      EXPECT_TRUE(Compare("Notas").Equal());
    } else {
      EXPECT_TRUE(error.ends_with(c.stop)) << error;
      EXPECT_EQ(copied[0][0].second, "antes");
    }
    End();
    Begin();
  }
}

// A blob that goes as a parameter into a column that is no blob lands as its literal would:
// the same characters in the column's set, or a stop naming the column the server refused
// it for.
TEST_F(TBlobParameterTest, BlobIntoATextColumnLandsAsItsLiteralWould) {
  std::string win1252, utf8;
  while (win1252.size() < 3000) win1252 += "a\xF1o ", utf8 += "a\xC3\xB1o ";
  const struct {
    const char* what;
    const char* destination;  // the column NOTA
    std::string expected, stop;
  } cases[] = {
      {"into a longer text of another set", "varchar(8000) character set UTF8", utf8, ""},
      {"into a text too short", "varchar(100) character set WIN1252", "",
       "\r\nTable Notas, row with CODIGO = '1', column NOTA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CreateDatabase("Distribuidora",
                   "create table Notas (CODIGO integer not null primary key, NOTA blob sub_type text character set "
                   "WIN1252); commit;",
                   3, "UTF8");
    CreateDatabase("Distribuir",
                   "create table Notas (CODIGO integer not null primary key, NOTA " + std::string(c.destination) +
                       "); insert into Notas values (1, 'antes'); commit;",
                   3, "UTF8");
    InsertBlob(EmbeddedSettings().origen, "Distribuidora", "insert into Notas values (1, ?)",
               [&](const auto& write) { write(win1252); });
    const std::string error =
        CopyError("Notas", EmbeddedSettings(), [](TModulo& modulo) { modulo.SetParameterBlobs(1000); });
    const std::vector<TRawRow> copied = QueryRows(EmbeddedSettings().destino, "Distribuir", "select NOTA from Notas");
    ASSERT_EQ(copied.size(), 1u);
    if (c.stop.empty()) {
      EXPECT_EQ(error, "");
      EXPECT_TRUE(copied[0][0].second == c.expected) << copied[0][0].second.substr(0, 40);
      EXPECT_TRUE(Compare("Notas").Equal());
    } else {
      EXPECT_TRUE(error.ends_with(c.stop)) << error;
      EXPECT_EQ(copied[0][0].second, "antes");
    }
    End();
    Begin();
  }
}

// A row whose statement carries parameters waits for a row another transaction holds, up
// to the lock timeout, and then names the row; released in time, it writes over it.
TEST_F(TBlobParameterTest, HeldRowIsWaitedForAndNamed) {
  const char* schema = "create table Fotos (CODIGO integer not null primary key, FOTO blob sub_type binary);";
  const std::string picture = Bytes(300000, 7);
  for (const bool released : {true, false}) {
    SCOPED_TRACE(released ? "released" : "held");
    CreateDatabase("Distribuidora", schema);
    CreateDatabase("Distribuir", std::string(schema) + " insert into Fotos values (1, x'00'); commit;");
    InsertBlob(EmbeddedSettings().origen, "Distribuidora", "insert into Fotos values (1, ?)",
               [&](const auto& write) { write(picture); });
    TConnection holder("Distribuir");
    holder.SetCredentials(EmbeddedSettings().destino);
    holder.Open();
    TTransaction holding(holder, kReadCommittedNoWait);
    holding.StartTransaction();
    TStatement hold(holder, holding);
    hold.SetSQL("update Fotos set FOTO = x'01' where CODIGO = 1");
    hold.ExecQuery();
    std::thread release;
    if (released)
      release = std::thread([&] {
        std::this_thread::sleep_for(1s);
        holding.Commit();
      });

    TSettings settings = EmbeddedSettings();
    settings.destino.lockTimeout = released ? 30 : 1;
    const std::string error = CopyError("Fotos", settings, [](TModulo&) {});
    if (release.joinable()) release.join();
    if (released) {
      EXPECT_EQ(error, "");
      EXPECT_TRUE(Compare("Fotos").Equal());
    } else {
      EXPECT_NE(error.find("Another transaction holds this row in the destination"), std::string::npos) << error;
      EXPECT_TRUE(error.ends_with("\r\nTable Fotos, row with CODIGO = '1'")) << error;
      holding.Rollback();
    }
    holder.Close();
    End();
    Begin();
  }
}

}  // namespace
}  // namespace pasaje::test
