#pragma once

#include <memory>
#include <string>

#include "array_shape.h"
#include "field_data.h"

namespace pasaje {

// One column of a query's result that is copied, with the value of the current row.
struct TField {
  std::string name;  // as the server reports it for the result column
  FieldData value;
  // Text kinds: the column's character set as the server numbers it; 0 (NONE) for
  // binary blobs.
  unsigned charsetId = 0;
  std::shared_ptr<const TArrayColumn> array;  // the column's shape, for arrays only
};

}  // namespace pasaje
