#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "db_field.h"
#include "table_plan.h"

namespace pasaje {

// A row's values list as the reading thread made it, viewed where it is kept: each listed
// column's literal in turn, a value that goes as a blob parameter of the statement as
// "?", joined by ", " and closed by ");".
class TRowValues {
 public:
  TRowValues(std::string_view text, std::size_t listed);
  // Nothing: the row is not to be written.
  bool Empty() const { return values_.empty(); }
  std::string_view Values() const { return values_; }
  // The literal of the listed column `c`, in Values().
  std::string_view Literal(std::size_t c) const;
  // Whether the listed column `c` goes as a blob parameter.
  bool Parameter(std::size_t c) const { return Literal(c) == "?"; }
  // Where each listed column's literal ends in Values().
  std::vector<std::uint32_t> Ends() const;

 private:
  std::string_view ends_, values_;
};

// The literal of the listed column `c` of a values list whose literals end at `ends`.
std::string_view LiteralAt(std::string_view values, const std::vector<std::uint32_t>& ends, std::size_t c);

// What the reading thread makes of each source row to be written, from values only: its
// values list, after the places where each literal ends (which TRowValues reads). A value
// goes as a blob parameter when it is streamed, or is a blob of more than
// `parameterBytes` for a blob column, or when its literal would make the statement longer
// than the server takes. `toWrite`: the key forms of the rows to write, every row when
// null; `keyAt`, the fields of their keys. Holds its own copy of what it needs: the thread
// shares nothing with the one that writes.
class TRowValuesMaker {
 public:
  TRowValuesMaker(const std::string& tabla, const TTablePlan& plan, int dialect, std::uint64_t parameterBytes);
  // Rows whose key forms are not among `forms` (with the key at `keyAt`) make nothing.
  void OnlyRows(std::shared_ptr<const std::unordered_set<std::string>> forms, std::vector<std::size_t> keyAt);

  void operator()(const std::vector<TField>& fields, std::string& text) const;

 private:
  // Appends the values list with the listed columns in `parameters` as "?", and the
  // ends of their literals.
  void Append(const std::vector<TField>& fields, const std::vector<bool>& parameters, std::string& text,
              std::vector<std::uint32_t>& ends) const;

  std::string tabla_;
  TRowPlan row_;
  std::vector<std::size_t> listed_;
  std::vector<TBlobTarget> targets_;
  std::size_t headBytes_;
  int dialect_;
  std::uint64_t parameterBytes_;
  std::shared_ptr<const std::unordered_set<std::string>> forms_;
  std::vector<std::size_t> keyAt_;
};

}  // namespace pasaje
