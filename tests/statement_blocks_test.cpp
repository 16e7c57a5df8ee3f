// Statements sent in blocks, on the embedded engine with the block size set: a row that
// fails inside a block raises the very message it raises alone and is the one named; the
// limits of a block (column values, bytes, the rows that go alone) hold.

#include <gtest/gtest.h>

#include <memory>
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

// Ten rows in blocks of four: a failure at rows 1, K, K + 1 and in the last, partial block.
TEST_F(TStatementBlocksTest, RowThatFailsInABlockRaisesItsOwnMessageAndIsNamed) {
  const std::string table =
      "create table Cuentas (CODIGO integer not null primary key, NOMBRE varchar(20) not null, SALDO numeric(15,2)";
  std::string rows;
  for (int i = 1; i <= 10; ++i)
    rows += "insert into Cuentas values (" + std::to_string(i) + ", 'Cuenta " + std::to_string(i) + "', " +
            std::to_string(i) + ".5);\n";
  for (const int failing : {1, 4, 5, 10}) {
    SCOPED_TRACE(failing);
    End();
    Begin();
    CreateDatabase("Distribuidora", table + ");\n" + rows + "commit;\n");
    CreateDatabase("Distribuir", table + ", constraint SIN_FILA check (CODIGO <> " + std::to_string(failing) +
                                     "));\ninsert into Cuentas values (7, 'Vieja', 0); commit;\n");
    std::vector<TRawRow> before;
    {
      TRawReader reader(EmbeddedSettings());
      before = reader.Destination("Cuentas");
    }
    std::string alone, inBlocks;
    for (const std::optional<size_t> rowsPerBlock : {std::optional<size_t>(1), std::optional<size_t>(4)}) {
      Open(rowsPerBlock);
      (rowsPerBlock == 1u ? alone : inBlocks) = ErrorOf([&] { modulo_->PasarTabla("Cuentas"); });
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

TEST_F(TStatementBlocksTest, BlocksKeepToTheirLimitsAndCopyValueForValue) {
  // A thousand columns: a block of 20 rows would carry 20,000 values.
  std::string wide = "create table Anchas (CODIGO integer not null primary key";
  for (int c = 1; c < 1000; ++c) wide += ", C" + std::to_string(c) + " smallint";
  wide += ");\n";
  // Notes of 150 KB (several literals joined), and between them a picture too large for a block.
  const std::string notes =
      "create table Notas (CODIGO integer not null primary key, NOTA blob sub_type text, FOTO blob sub_type binary);\n";
  std::string rows =
      "set term ^;\n"
      "execute block as declare i integer = 1; begin\n"
      "  while (i <= 40) do begin insert into Anchas (CODIGO, C1, C999) values (:i, :i, -:i); i = i + 1; end\n"
      "  i = 1;\n"
      "  while (i <= 12) do begin\n"
      "    insert into Notas values (:i, rpad(cast('' as blob sub_type text), 150000, 'n' || :i || ''''),\n"
      "      iif(:i = 7, rpad(cast('' as blob sub_type binary), 9000000, x'00FF' || rpad('', 30000, 'q')), null));\n"
      "    i = i + 1;\n"
      "  end\n"
      "end^\n"
      "set term ;^\ncommit;\n";
  CreateDatabase("Distribuidora", wide + notes + rows);
  CreateDatabase("Distribuir", wide + notes);
  Open(20);

  modulo_->PasarTabla("Anchas");
  recorder_->DataChange();  // the last block goes after the last tick
  const size_t byValues = kBlockValues / 1000;
  EXPECT_EQ(recorder_->BlockSizes(), (std::vector<size_t>{byValues, byValues, 40 - 2 * byValues}));

  recorder_->sent.clear();
  modulo_->PasarTabla("Notas");
  recorder_->DataChange();
  // Each row's statement is some 200 KB: a block holds as many as its bytes allow, fewer
  // than its 20 rows. Row 7's statement (a 9 MB picture) goes alone, ending the block before it.
  const std::vector<size_t> sizes = recorder_->BlockSizes();
  std::printf("rows per block of Notas:");
  for (const size_t size : sizes) std::printf(" %zu", size);
  std::printf("\n");
  ASSERT_FALSE(sizes.empty());
  EXPECT_GE(sizes.front(), 2u);
  EXPECT_LT(sizes.front(), 20u);
  EXPECT_GE(sizes.size(), 2u);
  bool aloneSeen = false;
  for (const std::string& text : recorder_->sent) {
    if (text.starts_with("EXECUTE BLOCK")) {
      EXPECT_LE(text.size(), kBlockBytes + 2);
    }
    aloneSeen |= text.size() > 9000000 && text.starts_with("update or insert into Notas");
  }
  EXPECT_TRUE(aloneSeen);
  Close();

  TRawReader reader(EmbeddedSettings());
  for (const char* name : {"Anchas", "Notas"}) {
    const auto source = reader.Source(name);
    EXPECT_FALSE(source.empty());
    EXPECT_EQ(FirstDifference(source, reader.Destination(name)), "") << name;
  }
}

// Ninety statements need more contexts than one request may have: that block is refused
// for being a block, its rows go alone, and the rest of the table in blocks half as large.
TEST_F(TStatementBlocksTest, BlockRefusedForItsSizeIsRedoneRowByRowAndTheNextAreSmaller) {
  const std::string table = "create table Listas (CODIGO integer not null primary key, NOMBRE varchar(20));\n";
  CreateDatabase("Distribuidora", table +
                                      "set term ^;\nexecute block as declare i integer = 1; begin\n"
                                      "  while (i <= 200) do begin insert into Listas values (:i, 'Lista ' || :i);"
                                      " i = i + 1; end end^\nset term ;^\ncommit;\n");
  CreateDatabase("Distribuir", table);
  Open(90);
  modulo_->PasarTabla("Listas");
  recorder_->DataChange();
  EXPECT_EQ(recorder_->BlockSizes(), (std::vector<size_t>{45, 45, 20}));
  Close();
  TRawReader reader(EmbeddedSettings());
  EXPECT_EQ(FirstDifference(reader.Source("Listas"), reader.Destination("Listas")), "");
}

// The link decides: longer blocks where each round trip costs more.
TEST(RowsPerBlock, ByRoundTrip) {
  using namespace std::chrono_literals;
  EXPECT_EQ(RowsPerBlockFor(2us), 10u);
  EXPECT_EQ(RowsPerBlockFor(100us), 10u);
  EXPECT_EQ(RowsPerBlockFor(1100us), 20u);
}

}  // namespace
}  // namespace pasaje::test
