#pragma once

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "settings.h"
#include "tablas.h"
#include "support/raw_rows.h"

namespace pasaje::test {

// The check after a run that copied `tables` (the eleven unless told): each of them has
// rows in the source, and the destination holds exactly those rows, value for value.
inline void ExpectTablesCopied(const TSettings& settings,
                               const std::vector<std::string>& tables = {std::begin(kTablas), std::end(kTablas)}) {
  TRawReader reader(settings);
  for (const std::string& table : tables) {
    const auto source = reader.Source(table);
    EXPECT_FALSE(source.empty()) << table;
    EXPECT_EQ(FirstDifference(source, reader.Destination(table)), "") << table;
  }
}

}  // namespace pasaje::test
