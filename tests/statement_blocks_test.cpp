// Statements sent in blocks, on the embedded engine with the block size set: a row that
// fails inside a block raises the very message it raises alone and is the one named; the
// limits of a block (column values, bytes, the rows that go alone) hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "UModulo.h"
#include "db_connection.h"
#include "db_statement.h"
#include "statement_blocks.h"
#include "support/caught_error.h"
#include "support/firebird_fixture.h"
#include "support/raw_rows.h"

namespace pasaje::test {
namespace {

// Records what the destination statement last executed at every tick of the source query.
class TSentRecorder : public TDataLink {
 public:
  explicit TSentRecorder(TModulo& modulo) : modulo_(modulo) {}
  void DataChange() override { sent.push_back(modulo_.qDestino.SentText()); }
  // The rows of each block executed, in order.
  std::vector<size_t> BlockSizes() const {
    std::vector<size_t> sizes;
    std::string last;
    for (const std::string& text : sent) {
      if (text == last || !text.starts_with("EXECUTE BLOCK AS BEGIN\r\n")) continue;
      last = text;
      size_t rows = 0;
      for (size_t at = text.find("update or insert"); at != std::string::npos; at = text.find("update or insert", at + 1))
        ++rows;
      sizes.push_back(rows);
    }
    return sizes;
  }
  std::vector<std::string> sent;

 private:
  TModulo& modulo_;
};

class TStatementBlocksTest : public TFirebirdTest {
 protected:
  void Open(const TBlockLimits& limits) {
    modulo_ = std::make_unique<TModulo>(EmbeddedSettings());
    recorder_ = std::make_unique<TSentRecorder>(*modulo_);
    modulo_->qOrigen.SetDataLink(recorder_.get());
    modulo_->SetBlockLimits(limits);
    // Blobs go as literals as far as a statement holds them: the blocks are what is seen.
    modulo_->SetParameterBlobs(kMaxStatementBytes);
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
  std::unique_ptr<TModulo> modulo_;
  std::unique_ptr<TSentRecorder> recorder_;
};

// A table whose columns cycle through six kinds, and in isql the values of row `i`, each
// column NULL now and then.
std::string WideTable(const std::string& name, int columns) {
  static const char* const kKinds[] = {"smallint", "varchar(14)", "numeric(15,4)", "double precision", "date",
                                       "timestamp"};
  std::string sql = "create table " + name + " (CODIGO integer not null primary key";
  for (int c = 1; c < columns; ++c) sql += ", C" + std::to_string(c) + " " + kKinds[c % 6];
  return sql;
}
std::string WideValues(int columns) {
  static const char* const kValues[] = {"mod(:i * #, 32000) - 16000", "'v''' || :i || '-#'", ":i * # / 7.0",
                                        ":i * 1e10 / (# + 0.5)", "dateadd(:i + # day to date '1999-12-31')",
                                        "dateadd(:i * # second to timestamp '2000-01-01 00:00:00.0001')"};
  std::string values = ":i";
  for (int c = 1; c < columns; ++c) {
    const std::string n = std::to_string(c);
    std::string value = kValues[c % 6];
    for (size_t at = value.find('#'); at != std::string::npos; at = value.find('#', at))
      value.replace(at, 1, n);
    values += ", iif(mod(:i + " + n + ", 17) = 0, null, " + value + ")";
  }
  return values;
}

// A row that fails inside a block raises the message it raises alone and is named: at the
// first row, at the last of a block and the first of the next, and in the last, partial
// block; with 3 columns in blocks of 4, and in the largest blocks: compiled together, 85
// rows of 188 columns; each run by EXECUTE STATEMENT, 400 rows of 188 columns.
TEST_F(TStatementBlocksTest, RowThatFailsInABlockRaisesItsOwnMessageAndIsNamed) {
  struct TCase {
    int columns, rows;
    TBlockLimits limits;
    std::vector<int> failing;
  };
  for (const TCase& test : {TCase{3, 10, CompiledTogether(4), {1, 4, 5, 10}},
                            TCase{188, 200, CompiledTogether(kMaxBlockRows), {1, 85, 86, 200}},
                            TCase{3, 10, ExecutedEach(4), {1, 4, 5, 10}},
                            TCase{188, 500, ExecutedEach(400), {1, 400, 401, 500}}}) {
    const std::string table = WideTable("Cuentas", test.columns);
    const std::string rows = "set term ^;\nexecute block as declare i integer = 1; begin\n  while (i <= " +
                             std::to_string(test.rows) + ") do begin insert into Cuentas values (" +
                             WideValues(test.columns) + "); i = i + 1; end\nend^\nset term ;^\ncommit;\n";
    for (const int failing : test.failing) {
      SCOPED_TRACE(std::to_string(test.columns) + " columns, " + (test.limits.executeEach ? "each executed" : "together") +
                   ", row " + std::to_string(failing));
      End();
      Begin();
      CreateDatabase("Distribuidora", table + ");\n" + rows);
      CreateDatabase("Distribuir", table + ", constraint SIN_FILA check (CODIGO <> " + std::to_string(failing) +
                                       "));\ninsert into Cuentas (CODIGO) values (7); commit;\n");
      std::vector<TRawRow> before;
      {
        TRawReader reader(EmbeddedSettings());
        before = reader.Destination("Cuentas");
      }
      std::string alone, inBlocks;
      for (const TBlockLimits& limits : {CompiledTogether(1), test.limits}) {
        Open(limits);
        (limits.rows == 1 ? alone : inBlocks) = ErrorOf([&] { modulo_->PasarTabla("Cuentas"); });
        Close();
        TRawReader reader(EmbeddedSettings());
        EXPECT_EQ(FirstDifference(before, reader.Destination("Cuentas")), "");
      }
      EXPECT_EQ(inBlocks, alone);
      EXPECT_NE(inBlocks.find("SIN_FILA"), std::string::npos) << inBlocks;
      EXPECT_EQ(inBlocks.find("block line"), std::string::npos) << inBlocks;
      EXPECT_TRUE(inBlocks.ends_with("\r\nTable Cuentas, row with CODIGO = '" + std::to_string(failing) + "'"))
          << inBlocks;
    }
  }
}

// The largest blocks of either form, and every value arrives. Compiled together: 85 rows
// of 188 columns of every kind; as many rows of a thousand columns as 16,000 values allow;
// rows of 900 KB as many as 8 MB of text allow, and between them rows too large to join a
// block. Each run by EXECUTE STATEMENT: 400 rows whatever their columns; a statement joins
// a block while it fits the longest literal with its quotes doubled (texts of apostrophes,
// each doubled twice), and goes alone when it does not.
TEST_F(TStatementBlocksTest, BlocksKeepToTheirLimitsAndCopyValueForValue) {
  std::string tables = WideTable("Mixtas", 188) + ");\n";
  tables += "create table Anchas (CODIGO integer not null primary key";
  for (int c = 1; c < 1000; ++c) tables += ", C" + std::to_string(c) + " smallint";
  tables += ");\n";
  tables +=
      "create table Notas (CODIGO integer not null primary key, NOTA blob sub_type text, FOTO blob sub_type binary);\n"
      "create table Citas (CODIGO integer not null primary key, TEXTO varchar(20000));\n";
  // Notes of 700 KB with apostrophes (several literals joined); row 5's of 3 MB, row 7's
  // picture of 9 MB. Quotations of apostrophes, 100 to 16,500 of them, the table ending
  // with a block (what a block sent is seen when no statement alone follows it at once).
  const std::string rows =
      "set term ^;\n"
      "execute block as declare i integer = 1; begin\n"
      "  while (i <= 500) do begin insert into Mixtas values (" + WideValues(188) + "); i = i + 1; end\n"
      "  i = 1;\n"
      "  while (i <= 40) do begin insert into Anchas (CODIGO, C1, C999) values (:i, :i, -:i); i = i + 1; end\n"
      "  i = 1;\n"
      "  while (i <= 24) do begin\n"
      "    insert into Notas values (:i, rpad(cast('' as blob sub_type text), iif(:i = 5, 3000000, 700000),\n"
      "      'n' || :i || ''''), iif(:i = 7, rpad(cast('' as blob sub_type binary), 9000000,\n"
      "      x'00FF' || rpad('', 30000, 'q')), null));\n"
      "    i = i + 1;\n"
      "  end\n"
      "  i = 1;\n"
      "  while (i <= 12) do begin\n"
      "    insert into Citas values (:i, rpad('', decode(mod(:i, 4), 1, 16500, 2, 100, 3, 16000, 16300), ''''));\n"
      "    i = i + 1;\n"
      "  end\n"
      "end^\n"
      "set term ;^\ncommit;\n";
  // The texts the destination executed for a table: its blocks and the statements alone.
  const auto sentTexts = [&](const char* table) {
    recorder_->sent.clear();
    modulo_->PasarTabla(table);
    recorder_->DataChange();  // the last block goes after the last tick
    std::set<std::string> texts(recorder_->sent.begin(), recorder_->sent.end());
    texts.erase("");
    return texts;
  };

  for (const TBlockLimits& limits : {CompiledTogether(kMaxBlockRows), ExecutedEach(400)}) {
    SCOPED_TRACE(limits.executeEach ? "each executed" : "together");
    End();
    Begin();
    CreateDatabase("Distribuidora", tables + rows);
    CreateDatabase("Distribuir", tables);
    Open(limits);

    sentTexts("Mixtas");
    EXPECT_EQ(recorder_->BlockSizes(),
              limits.executeEach ? (std::vector<size_t>{400, 100}) : (std::vector<size_t>{85, 85, 85, 85, 85, 75}));

    sentTexts("Anchas");
    const size_t byValues = limits.values / 1000;
    EXPECT_EQ(recorder_->BlockSizes(), limits.executeEach
                                           ? (std::vector<size_t>{40})
                                           : (std::vector<size_t>{byValues, byValues, 40 - 2 * byValues}));

    // Rows of 900 KB: compiled together, a block holds as many as its 8 MB allow, and rows
    // 5 and 7 go alone; each executed, every row is too long for a literal and goes alone.
    size_t alone = 0;
    for (const std::string& text : sentTexts("Notas")) {
      if (text.starts_with("EXECUTE BLOCK")) {
        EXPECT_LE(text.size(), limits.bytes + 2);
      }
      if (text.size() > limits.rowBytes && text.starts_with("update or insert into Notas")) ++alone;
    }
    EXPECT_EQ(alone, limits.executeEach ? 24u : 2u);
    if (!limits.executeEach) {
      const std::vector<size_t> sizes = recorder_->BlockSizes();
      ASSERT_FALSE(sizes.empty());
      EXPECT_GE(*std::max_element(sizes.begin(), sizes.end()), 8u);
    }

    // Each executed: every statement's literal within the longest one, up to its edge;
    // the statements whose literal would be longer sent alone.
    size_t longest = 0, tooLong = 0;
    constexpr std::string_view kExecute = "EXECUTE STATEMENT '";
    for (const std::string& text : sentTexts("Citas")) {
      if (text.starts_with("EXECUTE BLOCK")) {
        for (size_t at = text.find(kExecute); at != std::string::npos; at = text.find(kExecute, at + 1)) {
          const size_t end = text.find("';\r\n", at);
          ASSERT_NE(end, std::string::npos);
          longest = std::max(longest, end - at - kExecute.size());
        }
      } else if (limits.executeEach) {
        const size_t quoted = text.size() - 2 + static_cast<size_t>(std::count(text.begin(), text.end(), '\''));
        EXPECT_GT(quoted, kMaxLiteralBytes);
        ++tooLong;
      }
    }
    if (limits.executeEach) {
      EXPECT_LE(longest, kMaxLiteralBytes);
      EXPECT_GT(longest, 64000u);
      EXPECT_EQ(tooLong, 3u);
    }
    Close();

    TRawReader reader(EmbeddedSettings());
    for (const char* name : {"Mixtas", "Anchas", "Notas", "Citas"}) {
      const auto source = reader.Source(name);
      EXPECT_FALSE(source.empty()) << name;
      EXPECT_EQ(FirstDifference(source, reader.Destination(name)), "") << name;
    }
  }
}

// One statement more than the largest block compiled together: more contexts than one
// request may have. That block is refused for being a block, its rows go alone, and the
// rest of the table in blocks half as large.
TEST_F(TStatementBlocksTest, BlockRefusedForItsSizeIsRedoneRowByRowAndTheNextAreSmaller) {
  const std::string table = "create table Listas (CODIGO integer not null primary key, NOMBRE varchar(20));\n";
  CreateDatabase("Distribuidora", table +
                                      "set term ^;\nexecute block as declare i integer = 1; begin\n"
                                      "  while (i <= 200) do begin insert into Listas values (:i, 'Lista ' || :i);"
                                      " i = i + 1; end end^\nset term ;^\ncommit;\n");
  CreateDatabase("Distribuir", table);
  Open(CompiledTogether(kMaxBlockRows + 1));
  modulo_->PasarTabla("Listas");
  recorder_->DataChange();
  EXPECT_EQ(recorder_->BlockSizes(), (std::vector<size_t>{43, 43, 28}));
  Close();
  TRawReader reader(EmbeddedSettings());
  EXPECT_EQ(FirstDifference(reader.Source("Listas"), reader.Destination("Listas")), "");
}

// A destination row another transaction holds, in a block of either form: waited for up
// to the lock timeout once, then the table stops at that row, named, with who holds it;
// released within the lock timeout, every row arrives.
TEST_F(TStatementBlocksTest, HeldRowInABlockIsWaitedForOnceAndNamed) {
  using namespace std::chrono_literals;
  const std::string table = "create table Pares (CODIGO integer not null primary key, NOMBRE varchar(20));\n";
  const std::string rows = "set term ^;\nexecute block as declare i integer = 1; begin\n"
                           "  while (i <= 50) do begin insert into Pares values (:i, 'Par ' || :i);"
                           " i = i + 1; end end^\nset term ;^\ncommit;\n";
  for (const TBlockLimits& limits : {CompiledTogether(10), ExecutedEach(400)}) {
    for (const bool released : {false, true}) {
      SCOPED_TRACE(std::string(limits.executeEach ? "each executed" : "together") + (released ? ", released" : ""));
      End();
      Begin();
      CreateDatabase("Distribuidora", table + rows + "update Pares set NOMBRE = 'Nuevo'; commit;\n");
      CreateDatabase("Distribuir", table + rows);
      TSettings settings = EmbeddedSettings();
      settings.destino.lockTimeout = released ? 60 : 2;
      TModulo modulo(settings);
      modulo.SetBlockLimits(limits);
      modulo.DataModuleCreate();

      TConnection holder("Distribuir");
      holder.SetCredentials(EmbeddedSettings().destino);
      holder.Open();
      TTransaction holding(holder, kReadCommittedNoWait);
      holding.StartTransaction();
      TStatement hold(holder, holding);
      hold.SetSQL("update Pares set NOMBRE = 'Retenida' where CODIGO = 30");
      hold.ExecQuery();
      std::future<void> release;
      if (released)
        release = std::async(std::launch::async, [&holding] {
          std::this_thread::sleep_for(1s);
          holding.Commit();
        });

      const auto started = std::chrono::steady_clock::now();
      std::string error;
      try {
        modulo.PasarTabla("Pares");
      } catch (const EDatabaseError& e) {
        error = e.what();
      }
      const auto took = std::chrono::steady_clock::now() - started;
      const std::string last = modulo.qDestino.SentText();
      if (released) release.get();
      modulo.DataModuleDestroy();
      if (released) {
        EXPECT_EQ(error, "");
        EXPECT_GE(took, 1s);
        EXPECT_LT(took, 30s);
        TRawReader reader(EmbeddedSettings());
        EXPECT_EQ(FirstDifference(reader.Source("Pares"), reader.Destination("Pares")), "");
        continue;
      }
      holding.Rollback();
      // The server counts the lock timeout of 2 s in whole seconds: waited for once, in
      // the block, whose rows were not redone alone to wait again.
      EXPECT_GE(took, 1s);
      EXPECT_LT(took, 4s);
      EXPECT_TRUE(last.starts_with("EXECUTE BLOCK AS BEGIN")) << last.substr(0, 80);
      EXPECT_NE(error.find("Another transaction holds this row in the destination"), std::string::npos) << error;
      EXPECT_TRUE(error.ends_with("\r\nTable Pares, row with CODIGO = '30'")) << error;
    }
  }
}

// The link decides: a slower link never gets smaller blocks, on no link does a block pass
// what the server takes, and on a slow one the statements are each run by EXECUTE
// STATEMENT, in blocks larger than those compiled together could be. Round trips every
// 50 µs up to 100 ms, the steps included.
TEST(BlockLimits, GrowWithTheRoundTripUpToTheServersLimits) {
  using namespace std::chrono_literals;
  TBlockLimits previous = BlockLimitsFor(0ns);
  EXPECT_GT(previous.rows, 1u);
  size_t steps = 0;
  for (std::chrono::nanoseconds roundTrip = 0ns; roundTrip <= 100ms; roundTrip += 50us) {
    SCOPED_TRACE(roundTrip.count());
    const TBlockLimits limits = BlockLimitsFor(roundTrip);
    EXPECT_GE(limits.rows, previous.rows);
    EXPECT_GE(limits.bytes, previous.bytes);
    EXPECT_GE(limits.executeEach, previous.executeEach);
    if (limits.executeEach) {
      EXPECT_LE(limits.rowBytes, kMaxLiteralBytes);
    } else {
      EXPECT_LE(limits.rows, kMaxBlockRows);
      EXPECT_LE(limits.values, kMaxBlockValues);
      EXPECT_GE(limits.values, limits.rows);
    }
    EXPECT_LE(limits.rowBytes, limits.bytes / 2);
    // The block's text and its line break, within the longest statement.
    EXPECT_LE(limits.bytes + 2, kMaxStatementBytes);
    steps += limits.rows != previous.rows;
    previous = limits;
  }
  EXPECT_GE(steps, 2u);
  // Measured: the embedded engine at a few microseconds, a server on the same machine at
  // tens of them, a local network at 1 to 2 ms, a branch office's link at 20 ms.
  EXPECT_FALSE(BlockLimitsFor(5us).executeEach);
  EXPECT_TRUE(BlockLimitsFor(50us).executeEach);
  EXPECT_GT(BlockLimitsFor(20ms).rows, kMaxBlockRows);
  EXPECT_EQ(BlockLimitsFor(std::chrono::nanoseconds::max()).rows, BlockLimitsFor(20ms).rows);
  EXPECT_LT(BlockLimitsFor(400us).rows, BlockLimitsFor(1ms).rows);
  EXPECT_LT(BlockLimitsFor(2ms).rows, BlockLimitsFor(20ms).rows);
}

}  // namespace
}  // namespace pasaje::test
