#pragma once

#include <string>
#include <vector>

#include "db_connection.h"

namespace pasaje {

// A foreign key of a database, as its catalogue declares it. Table names are as the
// catalogue holds them (upper case for the program's tables).
struct TForeignKey {
  std::string name;                  // the constraint's
  std::string table;                 // whose columns refer
  std::string referenced;            // the table they refer to
  std::vector<std::string> columns;  // of `table`, in key order
  // What deleting a referenced row does: "NO ACTION", "RESTRICT", "CASCADE", "SET NULL"
  // or "SET DEFAULT".
  std::string onDelete;

  // Whether deleting a referenced row changes rows of `table` instead of being refused.
  bool ChangesOnDelete() const { return onDelete == "CASCADE" || onDelete == "SET NULL" || onDelete == "SET DEFAULT"; }
};

// Every foreign key of the database, read in `transaction` (started when it is not active).
std::vector<TForeignKey> ForeignKeys(TConnection& connection, TTransaction& transaction);

// The constraint a foreign key error names (violation of FOREIGN KEY constraint "X" on
// table "Y"); empty when the message names none.
std::string ViolatedConstraint(const std::string& message);

}  // namespace pasaje
