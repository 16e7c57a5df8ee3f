#pragma once

#include <unistd.h>

#include <cstdint>
#include <string>

#include "catalogue.h"
#include "db_connection.h"
#include "db_query.h"

namespace pasaje::test {

// What a database itself tells of who reads it, attaches to it and starts transactions
// on it: its monitoring tables and the numbers it gives its transactions.

// The number in the first column of the first row of `sql`, read on `connection`
// (attached first if it is not) in a transaction of its own, which sees the monitoring
// tables as they are at its first look.
inline int64_t SelectedCount(TConnection& connection, const std::string& sql) {
  connection.Open();
  TTransaction transaction(connection, kReadCommittedNoWait);
  TQuery query(connection, transaction);
  query.SetSQL(sql);
  query.Open();
  const int64_t number = SelectedNumber(query.Fields().at(0));
  query.Close();
  transaction.Commit();
  return number;
}

// The rows of `table` (its catalogue name) that the attachment of `connection` has read
// so far, in its natural order or through an index, as the server counts them.
inline int64_t RowsRead(TConnection& connection, const std::string& table) {
  return SelectedCount(connection,
                       "select cast(coalesce(sum(r.mon$record_seq_reads + r.mon$record_idx_reads), 0) as bigint)"
                       " from mon$attachments a"
                       " join mon$table_stats t on t.mon$stat_id = a.mon$stat_id and t.mon$stat_group = 1"
                       " join mon$record_stats r on r.mon$stat_id = t.mon$record_stat_id"
                       " where a.mon$attachment_id = current_connection and t.mon$table_name = '" +
                           table + "'");
}

// The attachments this process has to a database now, its own look at them left out.
inline int64_t AttachmentsOfThisProcess(const TCredentials& credentials, const std::string& database) {
  TConnection monitor(database);
  monitor.SetCredentials(credentials);
  return SelectedCount(monitor,
                       "select count(*) from mon$attachments where mon$attachment_id <> current_connection"
                       " and mon$system_flag = 0 and mon$remote_pid = " +
                           std::to_string(getpid()));
}

// The transactions others start on a database, counted by the numbers it gives them:
// each new transaction takes the next one. Its own looks are left out.
class TTransactionCount {
 public:
  TTransactionCount(const TCredentials& credentials, const std::string& database) : connection_(database) {
    connection_.SetCredentials(credentials);
    last_ = Current();
  }

  // How many were started since it was made, or since the last call.
  int64_t Started() {
    const int64_t now = Current();
    const int64_t started = now - last_ - 1;
    last_ = now;
    return started;
  }

 private:
  int64_t Current() { return SelectedCount(connection_, "select current_transaction from rdb$database"); }

  TConnection connection_;
  int64_t last_ = 0;
};

}  // namespace pasaje::test
