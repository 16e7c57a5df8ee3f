#pragma once

namespace pasaje {

// Observer of a read query: told once when the query has opened (also on an
// empty result) and once for every move to the next row, the last one that
// finds no further row included.
class TDataLink {
 public:
  virtual void DataChange() = 0;

 protected:
  ~TDataLink() = default;
};

}  // namespace pasaje
