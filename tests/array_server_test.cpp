// Arrays through a private Firebird server on 127.0.0.1: the slices cross the wire both ways.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "UModulo.h"
#include "support/array_rows.h"
#include "support/raw_rows.h"
#include "support/server_fixture.h"

namespace pasaje::test {
namespace {

using TArrayServerTest = TServerTest;

// Row 1 already exists in the destination with other arrays and is updated, while row 2, whose
// arrays are all NULL, is inserted.
TEST_F(TArrayServerTest, EveryElementKindArrivesElementForElement) {
  Isql("connect '" + Remote("Distribuidora") + "' user SYSDBA;\n" + ArraySchema() + "commit;\nconnect '" +
       Remote("Distribuir") + "' user SYSDBA;\n" + ArraySchema() + "commit;\n");
  // A fatal failure inside Isql ends only that helper, so the test has to stop itself here.
  if (HasFatalFailure()) return;
  const TSettings settings = ServerSettings();
  InsertRow(settings.origen, "Distribuidora", 1, "llenos", FullRow());
  InsertRow(settings.origen, "Distribuidora", 2, "nulos", TSlices(kArrayColumns.size()));
  InsertRow(settings.destino, "Distribuir", 1, "viejos", OtherRow());

  {
    TModulo modulo(settings);
    modulo.DataModuleCreate();
    modulo.PasarTabla("Arreglos");
    modulo.DataModuleDestroy();
  }
  TRawReader reader(settings);
  const std::vector<TRawRow> source = reader.Source("ARREGLOS");
  // Two empty tables would compare equal, so the source must first be seen to hold its two rows.
  ASSERT_EQ(source.size(), 2u);
  EXPECT_EQ(FirstDifference(source, reader.Destination("ARREGLOS")), "");
}

}  // namespace
}  // namespace pasaje::test
