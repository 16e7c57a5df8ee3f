// pasaje --run --delete-missing on a destination with a shop's foreign keys: the rows the
// source lacks go, the tables in the reverse order, each whole or not at all; what would
// reach past the eleven tables, or remove too much of one, is refused before any row.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/firebird_fixture.h"
#include "support/raw_rows.h"
#include "support/shop_keys.h"

namespace pasaje::test {
namespace {

class TMissingRowsTest : public TProgramTest {
 protected:
  // The demo tables copied into a destination with a shop's keys.
  void CopyDemo() {
    CreateDemoDatabases(50);
    RunSql("Distribuir", kShopKeys);
    const TChildRun copy = RunPasajeUndated({"--run"});
    ASSERT_EQ(copy.exitCode, 0) << copy.err;
  }
  size_t Rows(const std::string& sql) { return QueryRows(EmbeddedSettings().destino, "Distribuir", sql).size(); }
};

TEST_F(TMissingRowsTest, TheDestinationEndsWithTheSourcesRows) {
  CopyDemo();
  for (const bool changedOnly : {false, true}) {
    SCOPED_TRACE(changedOnly);
    // A row in every table that only the destination has, each referring to the others
    // as the keys ask, and one article the source deleted.
    RunSql("Distribuir", kNewRows);
    RunSql("Distribuidora",
           "delete from ARTICULOS where CODIGO = (select max(CODIGO) from ARTICULOS); commit;");
    std::vector<std::string> arguments = {"--run", "--delete-missing", "--verify"};
    if (changedOnly) arguments.push_back("--changed-only");
    const TChildRun run = RunPasajeUndated(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("; 12 deleted\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\nArticulos: 2 rows deleted in "), std::string::npos) << run.err;
    // The rows that refer go before the rows they refer to.
    EXPECT_LT(run.err.find("\nCoeficientes: 1 rows deleted"), run.err.find("\nListas: 1 rows deleted")) << run.err;
    EXPECT_LT(run.err.find("\nDirecciones: 1 rows deleted"), run.err.find("\nCuentas: 1 rows deleted")) << run.err;
    EXPECT_LT(run.err.find("\nCuentas: 1 rows deleted"), run.err.find("\nVendedores: 1 rows deleted")) << run.err;
    EXPECT_EQ(run.err.find("only in the destination"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("All 11 tables equal"), std::string::npos) << run.err;
  }
  // Nothing left to delete: nothing deleted, no line for it.
  const TChildRun again = RunPasajeUndated({"--run", "--delete-missing"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.err.find("; 0 deleted\n"), std::string::npos) << again.err;
  EXPECT_EQ(again.err.find("rows deleted in"), std::string::npos) << again.err;
}

TEST_F(TMissingRowsTest, WhatWouldReachFurtherIsRefusedBeforeAnyRow) {
  struct TCase {
    const char* what;
    const char* destination;  // run on the copied destination, after its new rows
    std::vector<std::string> arguments;
    std::vector<std::string> said;
    const char* kept;  // a query of the rows that must still be there, one row
  };
  const std::vector<TCase> cases = {
      {"a table outside the eleven whose rows a deletion would delete",
       "create table PEDIDOS (ID integer primary key, CUENTA integer,"
       " constraint FK_PEDIDOS_CUENTA foreign key (CUENTA) references CUENTAS on delete cascade);"
       "insert into PEDIDOS values (1, 990001); commit;",
       {},
       {"Table Cuentas: no row is deleted, since deleting rows of CUENTAS would change rows of table PEDIDOS, whose "
        "foreign key FK_PEDIDOS_CUENTA has on delete CASCADE"},
       "select 1 from CUENTAS c join PEDIDOS p on p.CUENTA = c.CODIGO where c.CODIGO = 990001"},
      {"a row another table refers to",
       "create table PEDIDOS (ID integer primary key, CUENTA integer references CUENTAS);"
       "insert into CUENTAS (CODIGO, TIPO, RAZON_SOCIAL) values (990000, 'C', 'Otra');"
       "insert into PEDIDOS values (1, 990001); commit;",
       {},
       {"Foreign key references are present for the record",
        "Table Cuentas, row with CODIGO = '990001': table PEDIDOS refers to it, so no row of Cuentas is deleted"},
       "select 1 from CUENTAS where CODIGO = 990000"},
      {"a failure at the second row of a table",
       "create exception NO_SE_BORRA 'no se borra';"
       "insert into ARTICULOS (CODIGO, DESCRIPCION) values (990000, 'Otro');"
       "set term ^;"
       "create trigger NO_BORRAR for ARTICULOS before delete as"
       " begin if (old.CODIGO = 990001) then exception NO_SE_BORRA; end^"
       "set term ;^ commit;",
       {},
       {"no se borra", "Table Articulos, row with CODIGO = '990001'"},
       "select 1 from ARTICULOS where CODIGO = 990000"},
      {"more than half of a table's rows, as a source table read empty would ask",
       "insert into VENDEDORES (CODIGO, NOMBRE) select CODIGO + 1000, NOMBRE from VENDEDORES where CODIGO < 900;"
       "commit;",
       {},
       {"rows in the destination are not in the source, more than max_delete = 50% allows, so none is deleted"},
       "select 1 from VENDEDORES where CODIGO = 900"},
      {"more rows than a count allows",
       "insert into VENDEDORES (CODIGO, NOMBRE) values (901, 'Otra'); commit;",
       {"--max-delete=1"},
       {"Table Vendedores: 2 of its ", "more than max_delete = 1 allows"},
       "select 1 from VENDEDORES where CODIGO = 901"},
  };
  CopyDemo();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    RunSql("Distribuir", kNewRows);
    RunSql("Distribuir", c.destination);
    std::vector<std::string> arguments = {"--run", "--delete-missing"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const TChildRun run = RunPasajeUndated(arguments);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    for (const std::string& said : c.said) EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Stopped by an error: all 11 tables copied"), std::string::npos) << run.err;
    EXPECT_EQ(Rows(c.kept), 1u);
    // Back to the copy alone, for the next case.
    RunSql("Distribuir",
           "set term ^; execute block as begin"
           " if (exists(select 1 from rdb$relations where rdb$relation_name = 'PEDIDOS')) then"
           " execute statement 'drop table PEDIDOS';"
           " if (exists(select 1 from rdb$triggers where rdb$trigger_name = 'NO_BORRAR')) then"
           " execute statement 'drop trigger NO_BORRAR'; end^ set term ;^ commit;");
    const TChildRun clean = RunPasajeUndated({"--run", "--delete-missing", "--max-delete=100%"});
    ASSERT_EQ(clean.exitCode, 0) << clean.err;
  }
}

TEST_F(TMissingRowsTest, KeysAreMatchedInTheDestinationsCollation) {
  // A key the program cannot order itself: each source key is looked up in the
  // destination, where 'a' is the row 'A'.
  CreateDemoDatabases(0);
  for (const char* alias : {"Distribuidora", "Distribuir"})
    RunSql(alias,
           "drop table LISTAS; create table LISTAS (CODIGO varchar(10) character set UTF8 not null primary key"
           " collate UNICODE_CI, NOMBRE varchar(40)); commit;");
  RunSql("Distribuidora", "insert into LISTAS values ('a', 'Una'); insert into LISTAS values ('b', 'Otra'); commit;");
  RunSql("Distribuir",
         "insert into LISTAS values ('A', 'Una'); insert into LISTAS values ('c', 'Vieja');"
         "insert into LISTAS values ('b', 'Otra'); insert into LISTAS values ('D', 'Vieja'); commit;");
  const TChildRun run = RunPasajeUndated({"--run", "--delete-missing", "--verify"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("\nListas: 2 rows deleted in "), std::string::npos) << run.err;
  const auto left = QueryRows(EmbeddedSettings().destino, "Distribuir", "select CODIGO from LISTAS order by 1");
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].at(0).second, "a");
  EXPECT_EQ(left[1].at(0).second, "b");
}

}  // namespace
}  // namespace pasaje::test
