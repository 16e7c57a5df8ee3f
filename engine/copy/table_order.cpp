#include "table_order.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "catalogue.h"
#include "tablas.h"

namespace pasaje {
namespace {

constexpr size_t kCount = std::size(kTablas);

// The place in kTablas of a table the catalogue names; kCount for a table outside them.
size_t Place(const std::string& relation) {
  for (size_t t = 0; t < kCount; ++t)
    if (CatalogueName(kTablas[t]) == relation) return t;
  return kCount;
}

}  // namespace

std::vector<std::string> FixedTableOrder() { return {std::begin(kTablas), std::end(kTablas)}; }

std::vector<std::string> TableOrder(const std::vector<TForeignKey>& keys) {
  // refers[a][b]: table a must come after table b, directly or through other tables.
  bool refers[kCount][kCount] = {};
  for (const TForeignKey& key : keys) {
    const size_t from = Place(key.table), to = Place(key.referenced);
    if (from < kCount && to < kCount && from != to) refers[from][to] = true;
  }
  for (size_t via = 0; via < kCount; ++via)
    for (size_t a = 0; a < kCount; ++a)
      if (refers[a][via])
        for (size_t b = 0; b < kCount; ++b)
          if (refers[via][b]) refers[a][b] = true;
  // A table waits only for the tables it refers to that do not refer back to it: those
  // of a cycle keep their fixed order among themselves.
  const auto waitsFor = [&](size_t a, size_t b) { return refers[a][b] && !refers[b][a]; };

  std::vector<std::string> order;
  bool placed[kCount] = {};
  while (order.size() < kCount) {
    // The first table of the fixed order whose referred tables are all placed already.
    for (size_t a = 0; a < kCount; ++a) {
      if (placed[a]) continue;
      bool ready = true;
      for (size_t b = 0; b < kCount && ready; ++b)
        if (!placed[b] && waitsFor(a, b)) ready = false;
      if (!ready) continue;
      placed[a] = true;
      order.emplace_back(kTablas[a]);
      break;
    }
  }
  return order;
}

}  // namespace pasaje
