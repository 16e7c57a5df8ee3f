/*
 * Copies the bytes, null flags and streamed marks of a row's first `count` fields into three
 * vectors that share the column as index. Reading a value back takes the field list again, since
 * the rest of a FieldData is not kept here.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "db_field.h"

namespace pasaje {

// A row's values, owned: held while its destination row is looked up.
struct TOwnedRow {
  std::vector<std::string> bytes;
  std::vector<bool> nulls;
  std::vector<std::uint64_t> streamed;

  explicit TOwnedRow(const std::vector<TField>& fields, size_t count) {
    for (size_t c = 0; c < count; ++c) {
      bytes.emplace_back(fields[c].value.bytes);
      nulls.push_back(fields[c].value.isNull);
      streamed.push_back(fields[c].value.streamed);
    }
  }
  bool Streams() const { return std::any_of(streamed.begin(), streamed.end(), [](auto s) { return s != 0; }); }
  FieldData Value(const std::vector<TField>& fields, size_t c) const {
    // Only the three kept members are replaced; the others come from `fields` as it stands now.
    FieldData value = fields[c].value;
    value.isNull = nulls[c];
    value.bytes = bytes[c];
    value.streamed = streamed[c];
    return value;
  }
  size_t Size() const {
    size_t size = 0;
    // Counts each string object besides its bytes, so many short values still weigh something.
    for (const std::string& value : bytes) size += value.size() + sizeof value;
    return size;
  }
};

}  // namespace pasaje
