#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "array_shape.h"
#include "copy_literal.h"
#include "db_field.h"
#include "statement_blocks.h"
#include "table_catalogue.h"

namespace pasaje {

// The destination column of a source blob, which its value may go into as a parameter of
// its row's statement.
struct TBlobTarget {
  bool blob = false;  // a blob column: a value that fits a literal goes so only into one
  bool text = false;  // a column of text, in `charset`
  int subType = 0;
  unsigned charset = 0;
  std::string charsetName;
};

// How a table is copied, decided once before its first row from both catalogues and the
// source's result: the text of its row statements, the columns they list, what goes
// after a row, and how the statements travel.
struct TTablePlan {
  TRowPlan row;  // how each of the table's own columns is written
  // The row statements' text up to their values: "update or insert into T (A, B) values (".
  std::string head;
  std::vector<std::size_t> listed;    // the own columns the statements list, in order
  std::vector<std::string> names;     // of the own columns
  std::vector<TBlobTarget> targets;   // for each own column
  std::size_t ownColumns = 0;         // the table's own columns among the query's fields
  std::vector<std::size_t> arrays;    // its array columns, written after their row
  std::string arrayHead;              // "update T set A = ?, B = ? where "
  std::vector<TArrayColumn> arrayColumns;  // their shapes in the destination
  std::vector<std::size_t> sourceKey;       // the fields of the source's key, which name a row
  // The source fields of the destination's key, which find a row there; empty when the
  // destination has no key or the source lacks one of its columns.
  std::vector<std::size_t> destinationKey;
  TBlockLimits limits;
  // Foreign keys of the table to itself: a row they refuse is written again after the others.
  std::set<std::string> ownKeys;
};

// Plans the copy of `tabla`, whose source rows come with `fields` (its own columns, then
// `extraColumns` more: the instants of its zoned times, the contents of its blobs).
// `destinationArrays`: the destination's array columns, read when the source has some.
// Raises, naming the column but no row, for a table the copy refuses as a whole.
TTablePlan PlanTable(const std::string& tabla, const TCatalogo& catalogo, const std::vector<TField>& fields,
                     std::size_t extraColumns, int sourceDialect, int destinationDialect,
                     const std::map<std::string, TArrayColumn>& destinationArrays, TBlockLimits limits);

}  // namespace pasaje
