#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "UModulo.h"
#include "db_call_record.h"
#include "db_error.h"
#include "support/firebird_fixture.h"

namespace pasaje::test {
namespace {

// Records what the destination statement held at every notification of the source query.
class TRecorder : public TDataLink {
 public:
  explicit TRecorder(TModulo& modulo) : modulo_(modulo) {}
  void DataChange() override { sent.push_back(modulo_.qDestino.SentText()); }
  std::vector<std::string> sent;

 private:
  TModulo& modulo_;
};

size_t CountCalls(const std::string& event) {
  const auto calls = RecordedCalls();
  return std::count(calls.begin(), calls.end(), event);
}

class TModuloTest : public TFirebirdTest {
 protected:
  void Open() {
    modulo_ = std::make_unique<TModulo>(EmbeddedSettings());
    recorder_ = std::make_unique<TRecorder>(*modulo_);
    modulo_->qOrigen.SetDataLink(recorder_.get());
    modulo_->DataModuleCreate();
  }
  void TearDown() override {
    if (modulo_) modulo_->DataModuleDestroy();
    modulo_.reset();
    TFirebirdTest::TearDown();
  }
  std::unique_ptr<TModulo> modulo_;
  std::unique_ptr<TRecorder> recorder_;
};

TEST_F(TModuloTest, ThreeRowsGiveThreeStatementsAndOneCommit) {
  const char* schema =
      "create table Cuentas (CODIGO integer not null primary key, NOMBRE varchar(30), SALDO numeric(15,2));\n";
  CreateDatabase("Distribuidora", std::string(schema) +
                                      "insert into Cuentas values (1, 'Caja', 10.5);\n"
                                      "insert into Cuentas values (2, 'O''Brien', null);\n"
                                      "insert into Cuentas values (3, null, -0.05);\ncommit;\n");
  CreateDatabase("Distribuir", schema);
  Open();

  EXPECT_EQ(modulo_->ContarRegistros("Cuentas"), 3);
  const size_t commitsBefore = CountCalls("commit Distribuir");
  modulo_->PasarTabla("Cuentas");

  const std::vector<std::string> expected = {
      "",
      "update or insert into Cuentas (CODIGO, NOMBRE, SALDO) values ('1', 'Caja', '10.5');\r\n",
      "update or insert into Cuentas (CODIGO, NOMBRE, SALDO) values ('2', 'O''Brien', NULL);\r\n",
      "update or insert into Cuentas (CODIGO, NOMBRE, SALDO) values ('3', NULL, '-0.05');\r\n",
  };
  EXPECT_EQ(recorder_->sent, expected);
  EXPECT_EQ(CountCalls("commit Distribuir") - commitsBefore, 1u);
  EXPECT_FALSE(modulo_->tDestino.Active());
  EXPECT_FALSE(modulo_->qOrigen.Active());
}

}  // namespace
}  // namespace pasaje::test
