// Statements sent in blocks, on the embedded engine with the block size set: a row that
// fails inside a block raises the very message it raises alone and is the one named; the
// limits of a block (column values, bytes, the rows that go alone) hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "UModulo.h"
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
  void Open(std::optional<size_t> rowsPerBlock) {
    modulo_ = std::make_unique<TModulo>(EmbeddedSettings());
    recorder_ = std::make_unique<TSentRecorder>(*modulo_);
    modulo_->qOrigen.SetDataLink(recorder_.get());
    modulo_->SetRowsPerBlock(rowsPerBlock);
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
// block; with 3 columns in blocks of 4, and in the largest blocks, 85 rows of 188 columns.
TEST_F(TStatementBlocksTest, RowThatFailsInABlockRaisesItsOwnMessageAndIsNamed) {
  struct TCase {
    int columns, rows;
    size_t rowsPerBlock;
    std::vector<int> failing;
  };
  for (const TCase& test : {TCase{3, 10, 4, {1, 4, 5, 10}}, TCase{188, 200, kMaxBlockRows, {1, 85, 86, 200}}}) {
    const std::string table = WideTable("Cuentas", test.columns);
    const std::string rows = "set term ^;\nexecute block as declare i integer = 1; begin\n  while (i <= " +
                             std::to_string(test.rows) + ") do begin insert into Cuentas values (" +
                             WideValues(test.columns) + "); i = i + 1; end\nend^\nset term ;^\ncommit;\n";
    for (const int failing : test.failing) {
      SCOPED_TRACE(std::to_string(test.columns) + " columns, row " + std::to_string(failing));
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
      for (const size_t rowsPerBlock : {size_t{1}, test.rowsPerBlock}) {
        Open(rowsPerBlock);
        (rowsPerBlock == 1 ? alone : inBlocks) = ErrorOf([&] { modulo_->PasarTabla("Cuentas"); });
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

// The largest blocks, as on the slowest link: 85 rows of 188 columns of every kind; as
// many rows of a thousand columns as 16,000 values allow; rows of 900 KB as many as 8 MB
// of text allow, and between them rows too large to join a block. Every value arrives.
TEST_F(TStatementBlocksTest, BlocksKeepToTheirLimitsAndCopyValueForValue) {
  const TBlockLimits limits = BlockLimitsFor(std::chrono::nanoseconds::max());
  std::string tables = WideTable("Mixtas", 188) + ");\n";
  tables += "create table Anchas (CODIGO integer not null primary key";
  for (int c = 1; c < 1000; ++c) tables += ", C" + std::to_string(c) + " smallint";
  tables += ");\n";
  tables +=
      "create table Notas (CODIGO integer not null primary key, NOTA blob sub_type text, FOTO blob sub_type binary);\n";
  // Notes of 700 KB with apostrophes (several literals joined); row 5's of 3 MB, row 7's
  // picture of 9 MB.
  const std::string rows =
      "set term ^;\n"
      "execute block as declare i integer = 1; begin\n"
      "  while (i <= 200) do begin insert into Mixtas values (" + WideValues(188) + "); i = i + 1; end\n"
      "  i = 1;\n"
      "  while (i <= 40) do begin insert into Anchas (CODIGO, C1, C999) values (:i, :i, -:i); i = i + 1; end\n"
      "  i = 1;\n"
      "  while (i <= 24) do begin\n"
      "    insert into Notas values (:i, rpad(cast('' as blob sub_type text), iif(:i = 5, 3000000, 700000),\n"
      "      'n' || :i || ''''), iif(:i = 7, rpad(cast('' as blob sub_type binary), 9000000,\n"
      "      x'00FF' || rpad('', 30000, 'q')), null));\n"
      "    i = i + 1;\n"
      "  end\n"
      "end^\n"
      "set term ;^\ncommit;\n";
  CreateDatabase("Distribuidora", tables + rows);
  CreateDatabase("Distribuir", tables);
  Open(kMaxBlockRows);

  modulo_->PasarTabla("Mixtas");
  recorder_->DataChange();  // the last block goes after the last tick
  EXPECT_EQ(recorder_->BlockSizes(), (std::vector<size_t>{85, 85, 30}));

  recorder_->sent.clear();
  modulo_->PasarTabla("Anchas");
  recorder_->DataChange();
  const size_t byValues = limits.values / 1000;
  EXPECT_EQ(recorder_->BlockSizes(), (std::vector<size_t>{byValues, byValues, 40 - 2 * byValues}));

  recorder_->sent.clear();
  modulo_->PasarTabla("Notas");
  recorder_->DataChange();
  // Rows of 900 KB: a block holds as many as its 8 MB allow. Rows 5 and 7 go alone.
  const std::vector<size_t> sizes = recorder_->BlockSizes();
  ASSERT_FALSE(sizes.empty());
  EXPECT_GE(*std::max_element(sizes.begin(), sizes.end()), 8u);
  std::set<std::string> alone;
  for (const std::string& text : recorder_->sent) {
    if (text.starts_with("EXECUTE BLOCK")) {
      EXPECT_LE(text.size(), limits.bytes + 2);
    }
    if (text.size() > limits.rowBytes && text.starts_with("update or insert into Notas")) alone.insert(text);
  }
  EXPECT_EQ(alone.size(), 2u);
  Close();

  TRawReader reader(EmbeddedSettings());
  for (const char* name : {"Mixtas", "Anchas", "Notas"}) {
    const auto source = reader.Source(name);
    EXPECT_FALSE(source.empty());
    EXPECT_EQ(FirstDifference(source, reader.Destination(name)), "") << name;
  }
}

// One statement more than the largest block: more contexts than one request may have.
// That block is refused for being a block, its rows go alone, and the rest of the table
// in blocks half as large.
TEST_F(TStatementBlocksTest, BlockRefusedForItsSizeIsRedoneRowByRowAndTheNextAreSmaller) {
  const std::string table = "create table Listas (CODIGO integer not null primary key, NOMBRE varchar(20));\n";
  CreateDatabase("Distribuidora", table +
                                      "set term ^;\nexecute block as declare i integer = 1; begin\n"
                                      "  while (i <= 200) do begin insert into Listas values (:i, 'Lista ' || :i);"
                                      " i = i + 1; end end^\nset term ;^\ncommit;\n");
  CreateDatabase("Distribuir", table);
  Open(kMaxBlockRows + 1);
  modulo_->PasarTabla("Listas");
  recorder_->DataChange();
  EXPECT_EQ(recorder_->BlockSizes(), (std::vector<size_t>{43, 43, 28}));
  Close();
  TRawReader reader(EmbeddedSettings());
  EXPECT_EQ(FirstDifference(reader.Source("Listas"), reader.Destination("Listas")), "");
}

// The link decides: a slower link never gets smaller blocks, on no link does a block
// pass what the server takes, and on a slow one it carries as many rows as the server
// takes. Round trips every 50 µs up to 100 ms, the steps included.
TEST(BlockLimits, GrowWithTheRoundTripUpToTheServersLimits) {
  using namespace std::chrono_literals;
  TBlockLimits previous = BlockLimitsFor(0ns);
  EXPECT_GT(previous.rows, 1u);
  size_t steps = 0;
  for (std::chrono::nanoseconds roundTrip = 0ns; roundTrip <= 100ms; roundTrip += 50us) {
    SCOPED_TRACE(roundTrip.count());
    const TBlockLimits limits = BlockLimitsFor(roundTrip);
    EXPECT_GE(limits.rows, previous.rows);
    EXPECT_GE(limits.values, previous.values);
    EXPECT_GE(limits.bytes, previous.bytes);
    EXPECT_GE(limits.rowBytes, previous.rowBytes);
    EXPECT_LE(limits.rows, kMaxBlockRows);
    EXPECT_LE(limits.values, kMaxBlockValues);
    EXPECT_GE(limits.values, limits.rows);
    EXPECT_LE(limits.rowBytes, limits.bytes / 2);
    // The block's text and its line break, within the longest statement.
    EXPECT_LE(limits.bytes + 2, kMaxStatementBytes);
    steps += limits.rows != previous.rows;
    previous = limits;
  }
  EXPECT_GE(steps, 2u);
  EXPECT_EQ(BlockLimitsFor(20ms).rows, kMaxBlockRows);
  EXPECT_EQ(BlockLimitsFor(std::chrono::nanoseconds::max()).rows, kMaxBlockRows);
  // Measured: the embedded engine and loopback below half a millisecond, a local network
  // at 1 to 2 ms, a branch office's link at 20 ms.
  EXPECT_LT(BlockLimitsFor(400us).rows, BlockLimitsFor(1ms).rows);
  EXPECT_LT(BlockLimitsFor(2ms).rows, BlockLimitsFor(20ms).rows);
}

}  // namespace
}  // namespace pasaje::test
