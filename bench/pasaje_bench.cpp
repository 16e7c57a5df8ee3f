// One timed copy of the source table Articulos into the destination, by one of
// several methods; bench/run calls it once per method and repetition.
//
//   pasaje_bench capture STATEMENTS SCRIPT  the data module's copy, keeping every statement
//                                           text as sent (STATEMENTS) and an isql-fb
//                                           script of them (SCRIPT)
//   pasaje_bench program                    the program: count and copy with the window's ticks
//   pasaje_bench changed                    the same with --changed-only, on a filled destination
//   pasaje_bench delete                     the same with --delete-missing too: the copy, then the
//                                           deletion of the destination rows the source lacks
//   pasaje_bench immediate STATEMENTS       the texts, one IAttachment::execute call each
//   pasaje_bench classic STATEMENTS         the texts, allocate, prepare, execute, free each
//   pasaje_bench prepared STATEMENTS        one prepared statement with parameters, executed per row
//   pasaje_bench large-fill ROWS            ROWS pictures of 1 MB (or PASAJE_BENCH_PICTURE_BYTES) into the source's FOTOS
//   pasaje_bench large-program              the data module's copy of FOTOS
//   pasaje_bench large-prepared             FOTOS by one prepared statement with a blob parameter
//   pasaje_bench qt-version                 the version of the Qt library it runs with
//
// PASAJE_BENCH_BLOCKS=together:K or each:K makes the program's blocks K rows long whatever
// the link, their statements compiled together or each run by EXECUTE STATEMENT, to
// measure the choice. PASAJE_BENCH_PARTS=K makes verify read each side in K parts (1:
// whole) whatever the link, likewise. PASAJE_BENCH_BLOB_PARAMETERS=BYTES makes
// large-program send the blobs longer than that as parameters of their rows' statements,
// likewise.
//
// Prints one line "rows=R seconds=S rows_per_second=V peak_kb=K" on success. The
// databases are the program's own names, "Distribuidora" and "Distribuir", with its
// credentials from the environment.

#include <QApplication>

#include <dlfcn.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "UModulo.h"
#include "UPasaje.h"
#include "db_query.h"
#include "fb_handles.h"
#include "fb_status.h"
#include "foreign_keys.h"
#include "large_bench.h"
#include "missing_rows.h"
#include "settings.h"
#include "table_comparison.h"
#include "windowing.h"

namespace pasaje::bench {
namespace {

constexpr const char* kTabla = "Articulos";

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

void Report(long rows, double seconds) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("rows=%ld seconds=%.3f rows_per_second=%.0f peak_kb=%ld\n", rows, seconds, rows / seconds,
              usage.ru_maxrss);
}

// Statement texts in one buffer, so that reading them costs the timed loop nothing.
struct TStatements {
  std::string text;
  std::vector<size_t> ends;

  size_t Size() const { return ends.size(); }
  std::string_view At(size_t i) const {
    const size_t begin = i ? ends[i - 1] : 0;
    return std::string_view(text).substr(begin, ends[i] - begin);
  }
};

// File format: per statement a 32-bit length, then its bytes.
TStatements ReadStatements(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  TStatements result;
  uint32_t length;
  while (in.read(reinterpret_cast<char*>(&length), sizeof length)) {
    const size_t begin = result.text.size();
    result.text.resize(begin + length);
    if (!in.read(result.text.data() + begin, length)) throw std::runtime_error(path + " is truncated");
    result.ends.push_back(result.text.size());
  }
  if (result.ends.empty()) throw std::runtime_error(path + " holds no statement");
  return result;
}

long CountRows(TConnection& connection) {
  TTransaction transaction(connection, kReadCommittedNoWait);
  TQuery query(connection, transaction);
  query.SetSQL(std::string("select count(*) from ") + kTabla);
  query.Open();
  int64_t count = 0;
  std::memcpy(&count, query.Fields().at(0).value.bytes.data(), sizeof count);
  query.Close();
  transaction.Commit();
  return static_cast<long>(count);
}

// Every run must have inserted every row, or its rate means nothing.
void CheckRows(TConnection& destino, long expected) {
  const long found = CountRows(destino);
  if (found != expected)
    throw std::runtime_error("the destination holds " + std::to_string(found) + " rows, expected " +
                             std::to_string(expected) + ": was it empty?");
}

// isql-fb reads its script as C strings and drops the CR of a line's CR LF, so
// a literal holding a NUL or a CR byte (pictures, notes) goes into the script
// as the hexadecimal literal of the same bytes; every other byte of the
// statement stays as sent.
void AppendScriptForm(std::ostream& script, std::string_view sent) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  size_t done = 0;
  for (size_t open = sent.find('\''); open != std::string_view::npos; open = sent.find('\'', done)) {
    size_t close = open + 1;
    for (;; ++close) {
      if (close >= sent.size()) throw std::runtime_error("unterminated literal in a statement");
      if (sent[close] != '\'') continue;
      if (close + 1 < sent.size() && sent[close + 1] == '\'') {
        ++close;
        continue;
      }
      break;
    }
    const std::string_view literal = sent.substr(open + 1, close - open - 1);
    script << sent.substr(done, open - done);
    if (literal.find_first_of(std::string_view("\0\r", 2)) == std::string_view::npos) {
      script << sent.substr(open, close + 1 - open);
    } else {
      std::string hex = "x'";
      for (size_t i = 0; i < literal.size(); ++i) {
        const auto byte = static_cast<unsigned char>(literal[i]);
        hex += kHex[byte >> 4];
        hex += kHex[byte & 15];
        if (byte == '\'') ++i;  // doubled inside the literal, one byte of the value
      }
      script << hex << '\'';
    }
    done = close + 1;
  }
  script << sent.substr(done);
}

// Keeps each statement text as it was sent: the notification after a row has
// been written still sees that row's text in the destination statement.
class TCapture : public TDataLink {
 public:
  TCapture(TModulo& modulo, std::ofstream& statements, std::ofstream& script)
      : modulo_(modulo), statements_(statements), script_(script) {}
  void DataChange() override {
    if (notifications_++ == 0) return;  // the one at open precedes the first row
    const std::string& sent = modulo_.qDestino.SentText();
    const auto length = static_cast<uint32_t>(sent.size());
    statements_.write(reinterpret_cast<const char*>(&length), sizeof length);
    statements_.write(sent.data(), length);
    AppendScriptForm(script_, sent);
  }

 private:
  TModulo& modulo_;
  std::ofstream& statements_;
  std::ofstream& script_;
  long notifications_ = 0;
};

int Capture(const std::string& statementsPath, const std::string& scriptPath) {
  std::ofstream statements(statementsPath, std::ios::binary | std::ios::trunc);
  std::ofstream script(scriptPath, std::ios::binary | std::ios::trunc);
  if (!statements || !script) throw std::runtime_error("cannot write " + statementsPath + " or " + scriptPath);
  TModulo modulo(LoadSettings());
  // Each row's statement alone, as (b), (c) and (d) send it.
  modulo.SetBlockLimits(CompiledTogether(1));
  TCapture capture(modulo, statements, script);
  modulo.qOrigen.SetDataLink(&capture);
  modulo.DataModuleCreate();
  const auto start = Clock::now();
  const long rows = modulo.ContarRegistros(kTabla);
  modulo.PasarTabla(kTabla);
  const double seconds = Seconds(start, Clock::now());
  script << "commit;\n";
  CheckRows(modulo.Destino, rows);
  modulo.DataModuleDestroy();
  statements.close();
  script.close();
  if (!statements || !script) throw std::runtime_error("writing " + statementsPath + " failed");
  Report(rows, seconds);
  return 0;
}

// `changedOnly`: the copy of --changed-only, on a destination a copy has filled;
// `deleteMissing`: then the deletion of its rows the source lacks, timed with it.
int Program(int argc, char** argv, bool changedOnly, bool deleteMissing = false) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  UseQtEventLoop();
  QApplication application(argc, argv);
  // The order of the program's own start-up.
  TPasaje window;
  TModulo modulo(LoadSettings());
  if (const char* blocks = std::getenv("PASAJE_BENCH_BLOCKS"); blocks && *blocks) {
    const std::string form(blocks);
    const size_t colon = form.find(':');
    const size_t rows = colon == std::string::npos ? 0 : std::stoul(form.substr(colon + 1));
    if (form.starts_with("together:")) modulo.SetBlockLimits(CompiledTogether(rows));
    else if (form.starts_with("each:")) modulo.SetBlockLimits(ExecutedEach(rows));
    else throw std::runtime_error("PASAJE_BENCH_BLOCKS is together:K or each:K");
  }
  modulo.SetChangedOnly(changedOnly);
  modulo.SetDeleteMissing(deleteMissing);
  window.BindDataSource(modulo);
  modulo.DataModuleCreate();
  window.show();
  QCoreApplication::processEvents();

  const auto start = Clock::now();
  TTransferRun(modulo, window.DataSource1).CopyTable(kTabla);
  // The source's rows, before the deletions set the bar to theirs.
  const long rows = window.Progreso->maximum();
  if (deleteMissing) {
    TTransaction catalogue(modulo.Destino, {});
    TMissingRows missing(modulo, ForeignKeys(modulo.Destino, catalogue));
    catalogue.Commit();
    missing.Delete(kTabla, window.DataSource1);
  }
  const double seconds = Seconds(start, Clock::now());

  CheckRows(modulo.Destino, rows);
  modulo.DataModuleDestroy();
  Report(rows, seconds);
  return 0;
}

// The classic calls of (c), which the program itself no longer makes, taken
// from the client library the program has loaded.
struct TClassic {
  decltype(&::fb_get_database_handle) getDatabaseHandle;
  decltype(&::fb_get_transaction_handle) getTransactionHandle;
  decltype(&::isc_dsql_allocate_statement) allocate;
  decltype(&::isc_dsql_prepare) prepare;
  decltype(&::isc_dsql_execute) execute;
  decltype(&::isc_dsql_free_statement) free;

  TClassic() {
    FbClient();
    const char* configured = std::getenv("PASAJE_FBCLIENT");
    void* library = dlopen(configured && *configured ? configured : "libfbclient.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!library) throw std::runtime_error("the client library is not loaded");
    Resolve(library, getDatabaseHandle, "fb_get_database_handle");
    Resolve(library, getTransactionHandle, "fb_get_transaction_handle");
    Resolve(library, allocate, "isc_dsql_allocate_statement");
    Resolve(library, prepare, "isc_dsql_prepare");
    Resolve(library, execute, "isc_dsql_execute");
    Resolve(library, free, "isc_dsql_free_statement");
  }

  template <typename T>
  static void Resolve(void* library, T& function, const char* name) {
    function = reinterpret_cast<T>(dlsym(library, name));
    if (!function) throw std::runtime_error(std::string("the client library lacks ") + name);
  }

  static void Check(const ISC_STATUS* status) {
    if (status[0] == 1 && status[1] != 0) RaiseStatus(status);
  }
};

// The destination with the program's attach parameters: the program's
// connection, for the row count and the dialect, and an attachment of the
// benchmark's own for the timed calls.
struct TDestino {
  TConnection connection{"Distribuir"};
  TOwned<Firebird::IAttachment> attachment;

  TDestino() {
    connection.SetCredentials(LoadSettings().destino);
    connection.Open();
    attachment = Attach("Distribuir", connection.AttachParameters());
  }
  ~TDestino() {
    try {
      connection.Close();
    } catch (...) {
    }
  }

  // The transaction parameters of the program's destination transaction.
  TOwned<Firebird::ITransaction> Start() { return StartTransaction(attachment.get(), kReadCommittedNoWait); }
};

// Sends every statement text in one destination transaction with `send`, timed from
// the start of the transaction to its commit.
template <typename TSend>
int TimeStatements(const std::string& statementsPath, TSend&& send) {
  const TStatements statements = ReadStatements(statementsPath);
  TDestino destino;
  const int dialect = destino.connection.Dialect();

  const auto start = Clock::now();
  TOwned<Firebird::ITransaction> transaction = destino.Start();
  for (size_t i = 0; i < statements.Size(); ++i)
    send(destino.attachment.get(), transaction.get(), statements.At(i), dialect);
  EndTransaction(transaction, TEnding::Commit);
  const double seconds = Seconds(start, Clock::now());

  const auto rows = static_cast<long>(statements.Size());
  CheckRows(destino.connection, rows);
  Report(rows, seconds);
  return 0;
}

// The single call the program makes per row.
int Immediate(const std::string& statementsPath) {
  TStatus status;
  return TimeStatements(statementsPath, [&](Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                                            std::string_view sql, int dialect) {
    attachment->execute(&status, transaction, static_cast<unsigned>(sql.size()), sql.data(),
                        static_cast<unsigned>(dialect), nullptr, nullptr, nullptr, nullptr);
    status.Check();
  });
}

int Classic(const std::string& statementsPath) {
  const TClassic classic;
  ISC_STATUS_ARRAY status{};
  isc_db_handle database = 0;
  isc_tr_handle handle = 0;
  return TimeStatements(statementsPath, [&](Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                                            std::string_view sql, int dialect) {
    if (!database) {  // the same attachment and transaction for every text
      classic.getDatabaseHandle(status, &database, attachment);
      TClassic::Check(status);
      classic.getTransactionHandle(status, &handle, transaction);
      TClassic::Check(status);
    }
    isc_stmt_handle statement = 0;
    classic.allocate(status, &database, &statement);
    TClassic::Check(status);
    classic.prepare(status, &handle, &statement, static_cast<unsigned short>(sql.size()), sql.data(),
                    static_cast<unsigned short>(dialect), nullptr);
    TClassic::Check(status);
    classic.execute(status, &handle, &statement, SQLDA_VERSION1, nullptr);
    TClassic::Check(status);
    classic.free(status, &statement, DSQL_drop);
    TClassic::Check(status);
  });
}

// "update or insert into T (C1, C2) values (" of the first statement: the
// table and column list the parameterised statement uses.
void SplitHead(std::string_view statement, std::string& table, std::string& columns) {
  constexpr std::string_view kInto = "update or insert into ";
  const size_t open = statement.find(" (");
  const size_t close = statement.find(") values (");
  if (statement.substr(0, kInto.size()) != kInto || open == std::string_view::npos ||
      close == std::string_view::npos || close < open)
    throw std::runtime_error("unexpected statement: " + std::string(statement.substr(0, 80)));
  table = statement.substr(kInto.size(), open - kInto.size());
  columns = statement.substr(open + 2, close - open - 2);
}

// The source rows read into memory before timing, one message per row in
// the layout of `metadata`.
class TMessages {
 public:
  TMessages(TConnection& origen, TTransaction& tOrigen, const std::string& sql) {
    TQuery query(origen, tOrigen);
    query.SetSQL(sql);
    for (query.Open(); !query.Eof(); query.Next()) {
      if (kinds_.empty())
        for (const TField& field : query.Fields()) kinds_.push_back(field.value.kind);
      maxLength_.resize(kinds_.size());
      for (size_t f = 0; f < query.Fields().size(); ++f) {
        const FieldData& value = query.Fields()[f].value;
        const int32_t length = value.isNull ? -1 : static_cast<int32_t>(value.bytes.size());
        values_.append(reinterpret_cast<const char*>(&length), sizeof length);
        if (length > 0) values_.append(value.bytes);
        maxLength_[f] = std::max(maxLength_[f], std::max(length, 1));
      }
      ++rows_;
    }
    query.Close();
  }

  size_t Rows() const { return rows_; }
  const std::vector<FieldKind>& Kinds() const { return kinds_; }
  int32_t MaxLength(size_t field) const { return maxLength_.at(field); }

  // Lays every row out as an input message of `metadata`.
  void Build(Firebird::IMessageMetadata* metadata) {
    TStatus status;
    const unsigned count = metadata->getCount(&status);
    status.Check();
    if (count != kinds_.size()) throw std::runtime_error("parameter count differs from the column count");
    stride_ = (metadata->getMessageLength(&status) + 7) & ~size_t{7};
    status.Check();
    messages_.assign(stride_ * rows_ / sizeof(uint64_t) + 1, 0);
    const char* cursor = values_.data();
    for (size_t row = 0; row < rows_; ++row) {
      unsigned char* message = Message(row);
      for (unsigned f = 0; f < count; ++f) {
        int32_t length;
        std::memcpy(&length, cursor, sizeof length);
        cursor += sizeof length;
        const unsigned type = metadata->getType(&status, f) & ~1u;
        const unsigned capacity = metadata->getLength(&status, f);
        unsigned char* data = message + metadata->getOffset(&status, f);
        auto* null = reinterpret_cast<short*>(message + metadata->getNullOffset(&status, f));
        status.Check();
        *null = length < 0 ? -1 : 0;
        if (length < 0) continue;
        const auto size = static_cast<unsigned>(length);
        if (type == SQL_VARYING) {
          if (size > capacity) throw std::runtime_error("value longer than its parameter");
          const auto prefix = static_cast<uint16_t>(size);
          std::memcpy(data, &prefix, sizeof prefix);
          std::memcpy(data + sizeof prefix, cursor, size);
        } else if (type == SQL_TEXT) {
          if (size > capacity) throw std::runtime_error("value longer than its parameter");
          std::memcpy(data, cursor, size);
          std::memset(data + size, ' ', capacity - size);
        } else {
          if (size != capacity) throw std::runtime_error("value of another size than its parameter");
          std::memcpy(data, cursor, size);
        }
        cursor += size;
      }
    }
  }

  unsigned char* Message(size_t row) { return reinterpret_cast<unsigned char*>(messages_.data()) + row * stride_; }

 private:
  std::vector<FieldKind> kinds_;
  std::vector<int32_t> maxLength_;
  std::string values_;  // per value a 32-bit length (-1 for NULL), then its bytes
  size_t rows_ = 0;
  size_t stride_ = 0;
  std::vector<uint64_t> messages_;
};

int Prepared(const std::string& statementsPath) {
  std::string table, columns;
  const TStatements statements = ReadStatements(statementsPath);
  SplitHead(statements.At(0), table, columns);
  const TSettings settings = LoadSettings();

  TConnection origen("Distribuidora");
  origen.SetCredentials(settings.origen);
  origen.Open();
  TTransaction tOrigen(origen, kReadOnlySnapshotNoWait);
  // As many rows as the statements copy, where the source holds more.
  TMessages messages(origen, tOrigen,
                     "select first " + std::to_string(statements.Size()) + " " + columns + " from " + table);
  tOrigen.Commit();
  origen.Close();

  TDestino destino;
  Firebird::IAttachment* attachment = destino.attachment.get();
  std::string sql = "update or insert into " + table + " (" + columns + ") values (";
  for (size_t f = 0; f < messages.Kinds().size(); ++f) sql += f ? ", ?" : "?";
  sql += ")";

  // A statement outlives the transaction it was prepared in.
  TStatus status;
  TOwned<Firebird::ITransaction> preparing = destino.Start();
  Firebird::IStatement* statement =
      attachment->prepare(&status, preparing.get(), 0, sql.c_str(),
                          static_cast<unsigned>(destino.connection.Dialect()), 0);
  status.Check();
  EndTransaction(preparing, TEnding::Commit);
  Firebird::IMessageMetadata* described = statement->getInputMetadata(&status);
  status.Check();
  // Blobs go as text: the server writes the blob, with no extra call per row.
  Firebird::IMetadataBuilder* builder = described->getBuilder(&status);
  status.Check();
  for (size_t f = 0; f < messages.Kinds().size(); ++f) {
    if (messages.Kinds()[f] != FieldKind::Blob) continue;
    const auto index = static_cast<unsigned>(f);
    builder->setType(&status, index, SQL_VARYING);
    builder->setSubType(&status, index, 0);
    builder->setLength(&status, index, static_cast<unsigned>(messages.MaxLength(f)));
    status.Check();
  }
  Firebird::IMessageMetadata* metadata = builder->getMetadata(&status);
  status.Check();
  builder->release();
  described->release();
  messages.Build(metadata);

  const auto start = Clock::now();
  TOwned<Firebird::ITransaction> transaction = destino.Start();
  for (size_t row = 0; row < messages.Rows(); ++row) {
    statement->execute(&status, transaction.get(), metadata, messages.Message(row), nullptr, nullptr);
    status.Check();
  }
  EndTransaction(transaction, TEnding::Commit);
  const double seconds = Seconds(start, Clock::now());

  statement->free(&status);
  status.Check();
  metadata->release();
  const auto rows = static_cast<long>(messages.Rows());
  CheckRows(destino.connection, rows);
  Report(rows, seconds);
  return 0;
}

// pasaje --verify's comparison of the table, on a destination a copy has filled.
int Verify() {
  TModulo modulo(LoadSettings());
  modulo.DataModuleCreate();
  const auto start = Clock::now();
  TTableComparer comparer(modulo.Origen, modulo.Destino);
  if (const char* parts = std::getenv("PASAJE_BENCH_PARTS"); parts && *parts)
    comparer.SetParts(std::stoul(parts));
  const TTableComparison comparison = comparer.Compare(kTabla, 20);
  comparer.End();
  const double seconds = Seconds(start, Clock::now());
  modulo.DataModuleDestroy();
  if (!comparison.Equal() || comparison.destinationOnly != 0)
    throw std::runtime_error("the copy and its source are not equal: " + comparison.error + comparison.failure + " (" +
                             std::to_string(comparison.equal) + " equal, " + std::to_string(comparison.missing) +
                             " missing, " + std::to_string(comparison.changed) + " different, " +
                             std::to_string(comparison.destinationOnly) + " only in the destination)");
  Report(comparison.equal, seconds);
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: pasaje_bench capture STATEMENTS SCRIPT | program |"
               " immediate STATEMENTS | classic STATEMENTS | prepared STATEMENTS | verify | changed | delete |"
               " large-fill ROWS | large-program | large-prepared | qt-version\n");
  return 2;
}

int Main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string method = argv[1];
  if (method == "capture" && argc == 4) return Capture(argv[2], argv[3]);
  if (method == "program" && argc == 2) return Program(argc, argv, false);
  if (method == "changed" && argc == 2) return Program(argc, argv, true);
  if (method == "delete" && argc == 2) return Program(argc, argv, true, true);
  if (method == "immediate" && argc == 3) return Immediate(argv[2]);
  if (method == "classic" && argc == 3) return Classic(argv[2]);
  if (method == "prepared" && argc == 3) return Prepared(argv[2]);
  if (method == "verify" && argc == 2) return Verify();
  if (method == "large-fill" && argc == 3) return LargeFill(std::stol(argv[2]));
  if (method == "large-program" && argc == 2) return LargeProgram();
  if (method == "large-prepared" && argc == 2) return LargePrepared();
  if (method == "qt-version" && argc == 2) return std::printf("%s\n", qVersion()) < 0;
  return Usage();
}

}  // namespace
}  // namespace pasaje::bench

int main(int argc, char** argv) {
  try {
    return pasaje::bench::Main(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pasaje_bench %s: %s\n", argc > 1 ? argv[1] : "", error.what());
    return 1;
  }
}
