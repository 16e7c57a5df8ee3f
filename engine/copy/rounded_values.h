#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalogue.h"
#include "db_field.h"
#include "narrowed_value.h"

namespace pasaje {

// How a destination column may round values of its source column: fewer decimals (an
// integer column has none) than an exact number, a text or a floating-point value may
// have; a FLOAT beside a DOUBLE PRECISION; a DECFLOAT of fewer digits. None where every
// value arrives exactly, or as the nearest value of a floating-point type (an exact
// number into DOUBLE PRECISION or FLOAT), or where the server refuses what does not fit.
std::optional<TNarrowing> NarrowingOf(const TColumnType& source, const TColumnType& destination);

// The values of a table's rows that their destination columns would round.
class TRoundedValues {
 public:
  // `own`: the source's columns in result order, of which those `writable` are written.
  // `allowed`: the copy lets the destination round (round_to_destination) and counts them.
  TRoundedValues(const std::vector<TColumnType>& source, const std::vector<TColumnType>& destination,
                 std::span<const TField> own, const std::vector<bool>& writable, bool allowed);

  // Raises, naming the column, the value and both types, for the first value of a row
  // that its destination column would round; counts them instead when that is allowed.
  void Check(std::span<const TField> row, int dialect);
  int64_t Count() const { return count_; }

 private:
  struct TColumn {
    std::size_t at;
    TNarrowing narrowing;
    std::string sourceType, destinationType;
  };
  std::vector<TColumn> columns_;
  bool allowed_;
  int64_t count_ = 0;
};

}  // namespace pasaje
