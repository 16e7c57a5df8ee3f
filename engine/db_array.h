#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pasaje {

class TConnection;
class TTransaction;

// What an array column holds, as its database's catalogue declares it: the storage of
// its elements and the bounds of each dimension. Two columns of one shape take each
// other's slices byte for byte.
struct TArrayShape {
  int elementType = 0;    // the catalogue's type code (RDB$FIELD_TYPE)
  int elementLength = 0;  // bytes of one element's value; a VARCHAR's most bytes
  int scale = 0;          // of integer elements
  int charset = 0;        // of text elements, 0 for others
  std::string charsetName;
  std::vector<std::pair<int, int>> bounds;  // lower and upper, first dimension first

  // Name and bounds as a reader knows them: "VARCHAR(20) CHARACTER SET WIN1252[0:2, 1:3]".
  std::string Text() const;
  // Bytes of one element in a slice; 0 for an element type the copy does not know.
  std::size_t ElementBytes() const;
  // Bytes of the whole array in a slice.
  std::size_t SliceBytes() const;
};

bool SameShape(const TArrayShape& a, const TArrayShape& b);

// An array column of a table, as the slice calls name it.
struct TArrayColumn {
  std::string relation;
  std::string field;
  TArrayShape shape;
};

// The array columns of a table, by column name, as the catalogue of `connection`
// declares them; read in `transaction`, which is started when it is not active.
// `relation` is the name as the catalogue holds it (upper case for unquoted names).
std::map<std::string, TArrayColumn> ArrayColumns(TConnection& connection, TTransaction& transaction,
                                                 const std::string& relation);

}  // namespace pasaje
