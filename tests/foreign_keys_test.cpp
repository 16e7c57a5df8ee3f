// Destinations with foreign keys among the eleven tables: the run copies a table after
// the tables it refers to (the fixed order wherever the keys do not decide), and rows that
// refer to a later row of their own table are written once that row is.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UModulo.h"
#include "support/child_process.h"
#include "support/firebird_fixture.h"
#include "support/raw_rows.h"
#include "support/shop_keys.h"
#include "table_order.h"

namespace pasaje::test {
namespace {

TForeignKey Key(const std::string& from, const std::string& to) { return {"FK_" + from + "_" + to, from, to, {"X"}, "NO ACTION"}; }

TEST(TableOrderTest, TablesFollowWhatTheyReferTo) {
  const std::vector<std::string> fixed = FixedTableOrder();
  struct TCase {
    const char* what;
    std::vector<TForeignKey> keys;
    std::vector<std::string> order;
  };
  const std::vector<TCase> cases = {
      {"no keys", {}, fixed},
      {"keys that agree with the fixed order",
       {Key("NIVEL2", "NIVEL1"), Key("ARTICULOS", "NIVEL4"), Key("DIRECCIONES", "CUENTAS")},
       fixed},
      {"a shop's keys",
       {Key("CUENTAS", "VENDEDORES"), Key("CUENTAS", "LISTAS"), Key("NIVEL2", "NIVEL1"), Key("NIVEL3", "NIVEL2"),
        Key("NIVEL4", "NIVEL3"), Key("ARTICULOS", "NIVEL4"), Key("DIRECCIONES", "CUENTAS"),
        Key("COMUNICACIONES", "CUENTAS"), Key("COEFICIENTES", "LISTAS"), Key("COEFICIENTES", "NIVEL2")},
       {"Nivel1", "Nivel2", "Nivel3", "Nivel4", "Articulos", "Vendedores", "Listas", "Cuentas", "Direcciones",
        "Comunicaciones", "Coeficientes"}},
      {"through another table: Nivel1 after Listas by way of Vendedores",
       {Key("NIVEL1", "VENDEDORES"), Key("VENDEDORES", "LISTAS")},
       {"Nivel2", "Nivel3", "Nivel4", "Articulos", "Cuentas", "Direcciones", "Comunicaciones", "Listas",
        "Vendedores", "Nivel1", "Coeficientes"}},
      {"a cycle keeps its fixed order, and what refers to it comes after it",
       {Key("CUENTAS", "VENDEDORES"), Key("VENDEDORES", "CUENTAS"), Key("ARTICULOS", "VENDEDORES")},
       {"Nivel1", "Nivel2", "Nivel3", "Nivel4", "Cuentas", "Direcciones", "Comunicaciones", "Vendedores",
        "Articulos", "Listas", "Coeficientes"}},
      {"keys to the table itself and to or from other tables do not count",
       {Key("CUENTAS", "CUENTAS"), Key("NIVEL1", "SUCURSALES"), Key("PEDIDOS", "COEFICIENTES")},
       fixed},
  };
  for (const TCase& c : cases) EXPECT_EQ(TableOrder(c.keys), c.order) << c.what;
}

class TForeignKeysTest : public TProgramTest {};

TEST_F(TForeignKeysTest, AShopsKeysOrderTheCopy) {
  CreateDemoDatabases(50);
  // The fixed order, and no line about it, without keys.
  const TChildRun plain = RunPasajeUndated({"--run"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(plain.err.find("Order of the destination's foreign keys"), std::string::npos) << plain.err;
  EXPECT_LT(plain.err.find("\nCuentas: "), plain.err.find("\nVendedores: ")) << plain.err;

  // New rows in every table, and a destination that refers: the new salesperson's and
  // price list's customers come after them.
  RunSql("Distribuir", kShopKeys);
  RunSql("Distribuidora", kNewRows);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--run", "--verify"}, std::vector<std::string>{"--run", "--changed-only"}}) {
    const TChildRun run = RunPasajeUndated(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("Order of the destination's foreign keys: Nivel1, Nivel2, Nivel3, Nivel4, Articulos, "
                           "Vendedores, Listas, Cuentas, Direcciones, Comunicaciones, Coeficientes\n"),
              std::string::npos)
        << run.err;
    EXPECT_LT(run.err.find("\nListas: "), run.err.find("\nCuentas: ")) << run.err;
  }
}

TEST_F(TForeignKeysTest, AFailureListsTheTablesInTheOrderUsed) {
  CreateDemoDatabases(20);
  RunSql("Distribuir", kShopKeys);
  // A customer whose salesperson the source does not have.
  RunSql("Distribuidora",
         "update CUENTAS set VENDEDOR = 999 where CODIGO = (select min(CODIGO) from CUENTAS); commit;");
  const TChildRun run = RunPasajeUndated({"--run"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("FK_CUENTAS_VENDEDOR"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Table Cuentas, row with CODIGO = '1', column VENDEDOR."), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("not copied: Cuentas, Direcciones, Comunicaciones, Coeficientes\n"), std::string::npos)
      << run.err;
}

// Cuentas with a parent account, its rows in key order children before parents.
class TOwnRowsTest : public TProgramTest {
 protected:
  void SetUp() override {
    TProgramTest::SetUp();
    CreateDemoDatabases(0);
    for (const char* alias : {"Distribuidora", "Distribuir"})
      RunSql(alias, "alter table CUENTAS add PADRE integer; commit;");
    RunSql("Distribuir",
           "alter table CUENTAS add constraint FK_CUENTAS_PADRE foreign key (PADRE) references CUENTAS; commit;");
  }
  void AddAccounts(int count, const std::string& padreOf) {
    RunSql("Distribuidora", "set term ^;\nexecute block as declare i integer = 1; begin\n"
                            "  while (i <= " + std::to_string(count) + ") do begin\n"
                            "    insert into CUENTAS (CODIGO, TIPO, RAZON_SOCIAL, PADRE) values (:i, 'C', 'Cuenta', " +
                                padreOf + ");\n    i = i + 1;\n  end\nend^\nset term ;^\ncommit;\n");
  }
};

TEST_F(TOwnRowsTest, ChildrenBeforeTheirParentsAreCopied) {
  // Each account's parent is the next one, the last a root: every row but the last
  // comes before its parent, in blocks and alone alike.
  AddAccounts(60, "iif(:i = 60, null, :i + 1)");
  for (const size_t rows : {size_t{10}, size_t{1}}) {
    SCOPED_TRACE(rows);
    RunSql("Distribuir", "update CUENTAS set PADRE = null; delete from CUENTAS; commit;");
    TModulo modulo(EmbeddedSettings());
    modulo.SetBlockLimits(CompiledTogether(rows));
    modulo.DataModuleCreate();
    modulo.PasarTabla("Cuentas");
    modulo.TerminarLectura();
    modulo.DataModuleDestroy();
    EXPECT_EQ(QueryRows(EmbeddedSettings().destino, "Distribuir", "select CODIGO from CUENTAS").size(), 60u);
  }
  const TChildRun verify = RunPasajeUndated({"--verify"});
  EXPECT_EQ(verify.exitCode, 0) << verify.err;
}

TEST_F(TOwnRowsTest, AParentThatDoesNotExistStopsTheTable) {
  // Two chains, 1 to 11 and 13 to 30, and 12 whose parent no row has.
  AddAccounts(30, "iif(:i = 12, 500, iif(:i = 11 or :i = 30, null, :i + 1))");
  const TChildRun run = RunPasajeUndated({"--run"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("violation of FOREIGN KEY constraint \"FK_CUENTAS_PADRE\""), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Table Cuentas, row with CODIGO = '12', column PADRE."), std::string::npos) << run.err;
  // Rolled back: none of its rows stayed.
  EXPECT_TRUE(QueryRows(EmbeddedSettings().destino, "Distribuir", "select CODIGO from CUENTAS").empty());
}

}  // namespace
}  // namespace pasaje::test
