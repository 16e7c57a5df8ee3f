#include "db_query.h"

#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <strings.h>
#include <thread>

#include "db_error.h"
#include "fb_handles.h"
#include "fb_slice.h"
#include "row_queue.h"

namespace pasaje {
namespace {

std::optional<FieldKind> KindOf(unsigned type) {
  switch (type & ~1u) {
    case SQL_TEXT: return FieldKind::Char;
    case SQL_VARYING: return FieldKind::VarChar;
    case SQL_SHORT: return FieldKind::SmallInt;
    case SQL_LONG: return FieldKind::Integer;
    case SQL_INT64: return FieldKind::BigInt;
    case SQL_FLOAT: return FieldKind::Float;
    case SQL_DOUBLE: return FieldKind::Double;
    case SQL_TYPE_DATE: return FieldKind::Date;
    case SQL_TYPE_TIME: return FieldKind::Time;
    case SQL_TIMESTAMP: return FieldKind::Timestamp;
    case SQL_BLOB: return FieldKind::Blob;
    case SQL_BOOLEAN: return FieldKind::Boolean;
    case SQL_ARRAY: return FieldKind::Array;
    default: return std::nullopt;  // quads, D_FLOAT and codes without a text form
  }
}

// How far the reading may run ahead of the copy: enough rows to cover the wait for a
// batch of rows or a blob, few enough bytes for memory to stay flat.
constexpr size_t kAheadRows = 256;
constexpr size_t kAheadBytes = 4 << 20;

// A query's rows being read on a thread of their own.
struct TReading {
  TRowQueue queue{kAheadRows, kAheadBytes};
  std::thread thread;
  TSourceRow current;  // the row the caller is on

  void Stop() noexcept {
    queue.Stop();
    if (thread.joinable()) thread.join();
  }
};

// The row message as described, but with every CHAR column fetched as a VARCHAR of
// the same length in bytes. A CHAR of a multi-byte set comes blank-padded to its
// length in bytes (CHAR(5) in UTF8 to 20 bytes); as a VARCHAR the server gives it
// padded to its length in characters, the value itself, whatever the set.
TOwned<Firebird::IMessageMetadata> FetchCharAsVarChar(Firebird::IMessageMetadata* described, TStatus& status) {
  TOwned<Firebird::IMetadataBuilder> builder(described->getBuilder(&status));
  status.Check();
  const unsigned count = described->getCount(&status);
  status.Check();
  for (unsigned i = 0; i < count; ++i) {
    const unsigned type = described->getType(&status, i);
    status.Check();
    if ((type & ~1u) != SQL_TEXT) continue;
    builder->setType(&status, i, SQL_VARYING | (type & 1u));
    status.Check();
  }
  TOwned<Firebird::IMessageMetadata> metadata(builder->getMetadata(&status));
  status.Check();
  return metadata;
}

}  // namespace

struct TQuery::TState {
  // Where a field's value and null indicator lie in the row message.
  struct TColumn {
    unsigned offset;
    unsigned nullOffset;
    unsigned length;  // of the value; for VARCHAR the most bytes after the length word
  };

  TOwned<Firebird::IStatement> statement;
  TOwned<Firebird::IMessageMetadata> metadata;  // of the row message
  TOwned<Firebird::IResultSet> cursor;
  std::vector<std::max_align_t> row;  // the row message: values and null indicators
  std::vector<TColumn> columns;       // of each field
  std::vector<std::string> blobs;     // content of each field's blob or array in the current row
  std::vector<TSlice> slices;         // of each field that is an array
  std::vector<char> chunk;            // scratch space for reading blobs
  TStatus status;                     // reused by every call of every row
  std::unique_ptr<TReading> reading;  // while the rows are read ahead

  const char* Row() const { return reinterpret_cast<const char*>(row.data()); }
};

TQuery::TQuery(TConnection& connection, TTransaction& transaction)
    : connection_(connection), transaction_(transaction), state_(std::make_unique<TState>()) {
  connection_.Register(this);
  transaction_.Register(this);
}

TQuery::~TQuery() {
  StopReading();
  transaction_.Unregister(this);
  connection_.Unregister(this);
}

void TQuery::SetSQL(std::string sql) {
  if (sql == sql_) return;
  Unprepare();
  sql_ = std::move(sql);
}

void TQuery::Prepare() {
  TState& s = *state_;
  TStatus& status = s.status;
  TOwned<Firebird::IStatement> statement(connection_.Attachment()->prepare(
      &status, transaction_.Handle(), static_cast<unsigned>(sql_.size()), sql_.data(),
      static_cast<unsigned>(connection_.Dialect()), Firebird::IStatement::PREPARE_PREFETCH_METADATA));
  status.Check();
  TOwned<Firebird::IMessageMetadata> described(statement->getOutputMetadata(&status));
  status.Check();
  TOwned<Firebird::IMessageMetadata> metadata = FetchCharAsVarChar(described.get(), status);
  const unsigned count = metadata->getCount(&status);
  status.Check();
  const unsigned rowLength = metadata->getMessageLength(&status);
  status.Check();

  std::vector<TField> fields;
  std::vector<TState::TColumn> columns;
  std::vector<std::pair<std::string, std::string>> arrays;  // relation and field of each array
  for (unsigned i = 0; i < count; ++i) {
    // The kind as described: a CHAR stays a CHAR, fetched as a VARCHAR.
    const auto kind = KindOf(described->getType(&status, i));
    status.Check();
    if (!kind) continue;
    TField field;
    field.name = metadata->getAlias(&status, i);
    field.value.kind = *kind;
    field.value.scale = metadata->getScale(&status, i);
    field.charsetId = metadata->getCharSet(&status, i);
    const TState::TColumn column = {metadata->getOffset(&status, i), metadata->getNullOffset(&status, i),
                                    metadata->getLength(&status, i)};
    status.Check();
    if (*kind == FieldKind::Array) {
      arrays.emplace_back(metadata->getRelation(&status, i), metadata->getField(&status, i));
      status.Check();
    } else {
      arrays.emplace_back();
    }
    fields.push_back(std::move(field));
    columns.push_back(column);
  }

  std::vector<TSlice> slices(fields.size());
  std::map<std::string, std::map<std::string, TArrayColumn>> shapes;  // by relation
  for (size_t f = 0; f < fields.size(); ++f) {
    if (fields[f].value.kind != FieldKind::Array) continue;
    const auto& [relation, name] = arrays[f];
    auto known = shapes.find(relation);
    if (known == shapes.end())
      known = shapes.emplace(relation, ArrayColumns(connection_, transaction_, relation)).first;
    const auto column = known->second.find(name);
    if (column == known->second.end())
      throw EDatabaseError("The catalogue has no array column " + name + " in " + relation);
    fields[f].array = std::make_shared<const TArrayColumn>(column->second);
    slices[f] = SliceOf(column->second);
  }

  s.statement = std::move(statement);
  s.metadata = std::move(metadata);
  s.row.assign(rowLength / sizeof(std::max_align_t) + 1, std::max_align_t{});
  s.columns = std::move(columns);
  s.blobs.assign(fields.size(), std::string());
  s.slices = std::move(slices);
  fields_ = std::move(fields);
}

void TQuery::OpenCursor() {
  connection_.Open();
  transaction_.EnsureActive();
  TState& s = *state_;
  if (!s.statement) Prepare();
  s.cursor.reset(s.statement->openCursor(&s.status, transaction_.Handle(), nullptr, nullptr, s.metadata.get(), 0));
  s.status.Check();
  active_ = true;
}

void TQuery::Open() {
  if (active_) return;
  OpenCursor();
  eof_ = !FetchRow(fields_);
  Notify();
}

void TQuery::OpenReadingAhead(TRowText rowText) {
  if (active_) return;
  OpenCursor();
  state_->reading = std::make_unique<TReading>();
  state_->reading->thread = std::thread(&TQuery::ReadAhead, this, fields_, std::move(rowText));
  eof_ = !TakeRow();
  Notify();
}

void TQuery::Next() {
  if (!active_ || eof_) return;
  eof_ = state_->reading ? !TakeRow() : !FetchRow(fields_);
  Notify();
}

const std::string& TQuery::RowText() const {
  if (!state_->reading) throw std::logic_error("a row's text is made only while the rows are read ahead");
  return state_->reading->current.text;
}

void TQuery::StopReading() noexcept {
  if (state_->reading) state_->reading->Stop();
}

// On the reading thread, which has the cursor, the row message, the blob reads and the
// status to itself; `fields` is its own copy of the columns.
void TQuery::ReadAhead(std::vector<TField> fields, TRowText rowText) {
  TRowQueue& queue = state_->reading->queue;
  try {
    while (FetchRow(fields)) {
      TSourceRow row;
      size_t total = 0;
      for (const TField& field : fields) total += field.value.bytes.size();
      row.bytes.reserve(total);
      row.values.reserve(fields.size());
      for (const TField& field : fields) {
        row.values.push_back({row.bytes.size(), field.value.bytes.size(), field.value.isNull});
        row.bytes += field.value.bytes;
      }
      if (rowText) rowText(fields, row.text);
      if (!queue.Put(std::move(row))) return;
    }
    queue.Finish(nullptr);
  } catch (...) {
    queue.Finish(std::current_exception());
  }
}

bool TQuery::TakeRow() {
  TSourceRow& row = state_->reading->current;
  if (!state_->reading->queue.Take(row)) return false;
  for (size_t f = 0; f < fields_.size(); ++f) {
    const TSourceRow::TValue& stored = row.values[f];
    fields_[f].value.isNull = stored.isNull;
    fields_[f].value.bytes = std::string_view(row.bytes).substr(stored.offset, stored.size);
  }
  return true;
}

bool TQuery::FetchRow(std::vector<TField>& fields) {
  TState& s = *state_;
  if (s.cursor->fetchNext(&s.status, s.row.data()) == Firebird::IStatus::RESULT_NO_DATA) return false;
  s.status.Check();
  const char* row = s.Row();
  for (size_t f = 0; f < fields.size(); ++f) {
    const TState::TColumn& column = s.columns[f];
    const char* data = row + column.offset;
    FieldData& value = fields[f].value;
    short null;
    std::memcpy(&null, row + column.nullOffset, sizeof null);
    value.isNull = null != 0;
    if (value.isNull) {
      value.bytes = {};
      continue;
    }
    switch (value.kind) {
      case FieldKind::Char:
      case FieldKind::VarChar: {
        unsigned short length;
        std::memcpy(&length, data, sizeof length);
        if (length > column.length) {
          EDatabaseError error("Size Mismatch - Field " + fields[f].name + " size is too small for data");
          error.SetColumn(fields[f].name);
          throw error;
        }
        value.bytes = {data + sizeof length, length};
        break;
      }
      case FieldKind::Blob: {
        ISC_QUAD id;
        std::memcpy(&id, data, sizeof id);
        try {
          ReadBlob(connection_.Attachment(), transaction_.Handle(), id, s.blobs[f], s.chunk, s.status);
        } catch (EDatabaseError& error) {
          error.SetColumn(fields[f].name);
          throw;
        }
        value.bytes = s.blobs[f];
        break;
      }
      case FieldKind::Array: {
        ISC_QUAD id;
        std::memcpy(&id, data, sizeof id);
        ReadSlice(connection_.Attachment(), transaction_.Handle(), id, s.slices[f], s.blobs[f], s.status);
        value.bytes = s.blobs[f];
        break;
      }
      default:
        value.bytes = {data, column.length};
        break;
    }
  }
  return true;
}

void TQuery::Close() {
  StopReading();
  if (state_->reading) {
    for (TField& field : fields_) field.value = {field.value.kind, field.value.scale, true, {}};
    state_->reading.reset();
  }
  if (!active_) return;
  active_ = false;
  eof_ = true;
  // Closed or not, the cursor is done with: when the close fails, its owner here ends it quietly.
  TOwned<Firebird::IResultSet> cursor = std::move(state_->cursor);
  End(cursor, state_->status, [](auto* object, Firebird::CheckStatusWrapper* status) { object->close(status); });
}

void TQuery::Unprepare() {
  Close();
  TState& s = *state_;
  if (!s.statement) return;
  fields_.clear();
  s.metadata.reset();
  TOwned<Firebird::IStatement> statement = std::move(s.statement);
  End(statement, s.status, [](auto* object, Firebird::CheckStatusWrapper* status) { object->free(status); });
}

const TField* TQuery::FindField(std::string_view name) const {
  for (const TField& field : fields_)
    if (field.name.size() == name.size() && strncasecmp(field.name.data(), name.data(), name.size()) == 0)
      return &field;
  return nullptr;
}

}  // namespace pasaje
