#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "UModulo.h"
#include "firebird_fixture.h"
#include "table_comparison.h"

namespace pasaje::test {

// The comparison of `table` as --verify makes it between the databases of `settings`,
// keeping up to 20 differences; in `parts` when given, whatever the link.
inline TTableComparison CompareTable(const TSettings& settings, const std::string& table,
                                     std::optional<size_t> parts = std::nullopt) {
  TConnection origen("Distribuidora"), destino("Distribuir");
  origen.SetCredentials(settings.origen);
  destino.SetCredentials(settings.destino);
  origen.Open();
  destino.Open();
  TTableComparison result;
  {
    TTableComparer comparer(origen, destino);
    comparer.SetParts(parts);
    result = comparer.Compare(table, 20);
  }
  destino.Close();
  origen.Close();
  return result;
}

// A test of the data module's copy of one table and of its comparison, on the embedded
// databases of the fixture.
class TCopyAndCompareTest : public TFirebirdTest {
 protected:
  // The error that copying `table` raises; "" when it copies. In the link's blocks unless
  // `blocks` says how.
  std::string CopyError(const std::string& table, std::optional<TBlockLimits> blocks = std::nullopt) {
    return CopyError(table, EmbeddedSettings(), [&](TModulo& modulo) {
      if (blocks) modulo.SetBlockLimits(*blocks);
    });
  }
  // The same with the data module of `settings`, which `prepare` sets up first.
  std::string CopyError(const std::string& table, const TSettings& settings,
                        const std::function<void(TModulo&)>& prepare) {
    TModulo modulo(settings);
    prepare(modulo);
    modulo.DataModuleCreate();
    std::string error;
    try {
      modulo.PasarTabla(table);
    } catch (const std::exception& e) {
      error = e.what();
    }
    modulo.DataModuleDestroy();
    return error;
  }

  // The comparison of `table` as --verify makes it, keeping up to 20 differences.
  TTableComparison Compare(const std::string& table, std::optional<size_t> parts = std::nullopt) {
    return CompareTable(EmbeddedSettings(), table, parts);
  }
};

}  // namespace pasaje::test
