#pragma once

#include <string>

#include "db_connection.h"
#include "db_error.h"

namespace pasaje {

// For the error of a write into the destination: when another transaction held the
// row (or had written a row with its key and not yet committed it), a line that says
// who holds it, from the destination's monitoring tables: another copy of the same
// tables, or another transaction; empty for any other error. `lockTimeout` is how long
// the write waited for the row, in seconds. Never raises.
std::string HeldRowNote(const EDatabaseError& error, TConnection& destino, int lockTimeout) noexcept;

// Who holds rows of `destino` now, while a write of this process waits for one: the
// transactions that may write of every other attachment but the waiting one, as
// "isql-fb, process 18516, user SYSDBA, from 127.0.0.1/44946", asked through an
// attachment of its own (the waiting one is busy); empty when none or when that cannot
// be told. Never raises.
std::string CurrentHolders(const TConnection& destino) noexcept;

// Whether a transaction of another attachment, not yet ended, has added, changed or
// deleted rows of the table `relation` (its catalogue name), as the monitoring tables
// show it now. A server that reads such rows as last committed (Firebird 4's read
// consistency) never stops a reading at them, so this is how a comparison learns that
// what it read may not be what the table will hold.
bool OthersHaveChanged(TConnection& destino, const std::string& relation);

}  // namespace pasaje
