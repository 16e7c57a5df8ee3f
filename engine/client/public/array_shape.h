#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace pasaje {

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
  // Whether its elements are text (CHAR or VARCHAR), of a character set.
  bool TextElements() const;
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

}  // namespace pasaje
