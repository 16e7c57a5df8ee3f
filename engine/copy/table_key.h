#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue.h"
#include "column_name.h"
#include "field_data.h"
#include "shown_value.h"

namespace pasaje {

// A table's primary key, as the copy and the comparison both use it: its columns from a
// catalogue, and the three forms a row's key takes: a condition that finds the row in a
// statement, a text that names it to a person, and a form that matches it.
class TTableKey {
 public:
  TTableKey() = default;
  // The key of a table with these columns, in key order; empty without one.
  explicit TTableKey(const std::vector<TColumnType>& columns);

  const std::vector<std::string>& Columns() const { return columns_; }
  std::size_t Size() const { return columns_.size(); }
  bool Empty() const { return columns_.empty(); }

  // Appends "K1 = a and K2 = b": each key column, spelt for `dialect`, equal to the
  // literal `literal(out, k)` appends for it.
  template <typename TLiteral>
  void AppendCondition(std::string& out, int dialect, TLiteral literal) const {
    for (std::size_t k = 0; k < columns_.size(); ++k) {
      if (k) out += " and ";
      AppendColumnName(out, columns_[k], dialect);
      out += " = ";
      literal(out, k);
    }
  }

  // A row's key as every message names it, "CODIGO = '3' and SERIE = 'A'": the value of
  // each key column, `value(k)`, shown in the set `set(k)` its bytes are in.
  template <typename TValue, typename TSet>
  std::string Text(TValue value, TSet set, int dialect) const {
    std::string text;
    for (std::size_t k = 0; k < columns_.size(); ++k) {
      std::string part = ShownKeyPart(columns_[k], value(k), set(k), dialect);
      text = k ? Joined(text, part) : std::move(part);
    }
    return text;
  }

 private:
  std::string Joined(const std::string& key, const std::string& part) const;

  std::vector<std::string> columns_;
  std::string joined_;  // "%1 and %2", in the user's language
};

// A key's values as one text in which two keys are equal exactly when their parts are:
// each part, given in turn, with its length, or a mark for a NULL.
void AppendKeyForm(std::string& form, std::optional<std::string_view> part);
// The form of a key's values as their bytes: how the copy finds again the rows a
// comparison chose for it.
std::string KeyForm(const std::vector<FieldData>& key);

// How many rows one probe finds by their keys.
constexpr std::size_t kProbeKeys = 32;
// One select that finds rows by their keys: for each of `conditions`, "select <i> as I_,
// <selected> where <condition>", i counting from 0, joined by "union all". `selected`
// is what a select names after its first column, up to its condition: "A, B from T".
std::string KeyProbe(std::string_view selected, const std::vector<std::string>& conditions);

}  // namespace pasaje
