#include "db_query.h"

#include <cstring>
#include <optional>
#include <strings.h>

#include "db_error.h"
#include "fb_handles.h"

namespace pasaje {
namespace {

std::optional<FieldKind> KindOf(short sqltype) {
  switch (sqltype & ~1) {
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
    default: return std::nullopt;  // arrays, quads, D_FLOAT and codes without a text form
  }
}

// Bytes of a column's value in the row buffer.
size_t StorageSize(const XSQLVAR& var) {
  switch (var.sqltype & ~1) {
    case SQL_VARYING: return sizeof(short) + static_cast<unsigned short>(var.sqllen);
    default: return static_cast<unsigned short>(var.sqllen);
  }
}

size_t Align(size_t offset) { return (offset + 7) & ~size_t{7}; }

}  // namespace

struct TQuery::TState {
  TStatementHandle statement;
  std::vector<std::max_align_t> sqlda;  // XSQLDA storage
  std::vector<std::max_align_t> row;    // values and null indicators of the current row
  std::vector<int> columnOfField;       // XSQLVAR index of each field
  std::vector<std::string> blobs;       // content of each field's blob in the current row
  std::vector<char> chunk;              // scratch space for reading blobs
  TStatus status;                       // reused by the blob reads of every row
  bool prepared = false;

  XSQLDA* Sqlda() { return reinterpret_cast<XSQLDA*>(sqlda.data()); }

  void ResizeSqlda(int columns) {
    const size_t bytes = XSQLDA_LENGTH(columns);
    sqlda.assign((bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t), std::max_align_t{});
    Sqlda()->version = SQLDA_VERSION1;
    Sqlda()->sqln = static_cast<short>(columns);
  }
};

TQuery::TQuery(TConnection& connection, TTransaction& transaction)
    : connection_(connection), transaction_(transaction), state_(std::make_unique<TState>()) {
  connection_.Register(this);
  transaction_.Register(this);
}

TQuery::~TQuery() {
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
  s.statement = TStatementHandle::Allocate(connection_.Attachment());
  s.ResizeSqlda(16);
  s.statement.Prepare(transaction_.Handle(), sql_, connection_.Dialect(), s.Sqlda());
  if (s.Sqlda()->sqld > s.Sqlda()->sqln) {
    s.ResizeSqlda(s.Sqlda()->sqld);
    s.statement.Describe(s.Sqlda());
  }
  XSQLDA& da = *s.Sqlda();
  size_t offset = 0;
  std::vector<size_t> dataOffset(da.sqld), nullOffset(da.sqld);
  for (int i = 0; i < da.sqld; ++i) {
    XSQLVAR& var = da.sqlvar[i];
    var.sqltype |= 1;  // always ask for the null indicator
    dataOffset[i] = offset = Align(offset);
    offset += StorageSize(var);
    nullOffset[i] = offset = Align(offset);
    offset += sizeof(short);
  }
  s.row.assign(Align(offset) / sizeof(std::max_align_t) + 1, std::max_align_t{});
  char* base = reinterpret_cast<char*>(s.row.data());
  fields_.clear();
  s.columnOfField.clear();
  for (int i = 0; i < da.sqld; ++i) {
    XSQLVAR& var = da.sqlvar[i];
    var.sqldata = base + dataOffset[i];
    var.sqlind = reinterpret_cast<short*>(base + nullOffset[i]);
    const auto kind = KindOf(var.sqltype);
    if (!kind) continue;
    TField field;
    field.name.assign(var.aliasname, static_cast<size_t>(var.aliasname_length));
    field.value.kind = *kind;
    field.value.scale = var.sqlscale;
    fields_.push_back(std::move(field));
    s.columnOfField.push_back(i);
  }
  s.blobs.assign(fields_.size(), std::string());
  s.prepared = true;
}

void TQuery::Open() {
  if (active_) return;
  connection_.Open();
  transaction_.EnsureActive();
  if (!state_->prepared) Prepare();
  state_->statement.Execute(transaction_.Handle());
  active_ = true;
  eof_ = !FetchRow();
  Notify();
}

void TQuery::Next() {
  if (!active_ || eof_) return;
  eof_ = !FetchRow();
  Notify();
}

bool TQuery::FetchRow() {
  TState& s = *state_;
  XSQLDA* da = s.Sqlda();
  if (!s.statement.Fetch(da)) return false;
  for (size_t f = 0; f < fields_.size(); ++f) {
    const XSQLVAR& var = da->sqlvar[s.columnOfField[f]];
    FieldData& value = fields_[f].value;
    value.isNull = *var.sqlind < 0;
    if (value.isNull) {
      value.bytes = {};
      continue;
    }
    switch (value.kind) {
      case FieldKind::VarChar: {
        unsigned short length;
        std::memcpy(&length, var.sqldata, sizeof length);
        if (length > static_cast<unsigned short>(var.sqllen))
          throw EDatabaseError("Size Mismatch - Field " + fields_[f].name + " size is too small for data");
        value.bytes = {var.sqldata + sizeof length, length};
        break;
      }
      case FieldKind::Blob: {
        ISC_QUAD id;
        std::memcpy(&id, var.sqldata, sizeof id);
        TBlobHandle blob = TBlobHandle::Open(connection_.Attachment(), transaction_.Handle(), id, s.status);
        blob.ReadAll(s.blobs[f], s.chunk, s.status);
        blob.Close(s.status);
        value.bytes = s.blobs[f];
        break;
      }
      default:
        value.bytes = {var.sqldata, static_cast<unsigned short>(var.sqllen)};
        break;
    }
  }
  return true;
}

void TQuery::CloseCursor() {
  if (!active_) return;
  active_ = false;
  eof_ = true;
  state_->statement.CloseCursor();
}

void TQuery::Close() { CloseCursor(); }

void TQuery::Unprepare() {
  CloseCursor();
  if (state_->prepared) {
    state_->prepared = false;
    fields_.clear();
    state_->statement.Free();
  }
}

const TField* TQuery::FindField(std::string_view name) const {
  for (const TField& field : fields_)
    if (field.name.size() == name.size() && strncasecmp(field.name.data(), name.data(), name.size()) == 0)
      return &field;
  return nullptr;
}

}  // namespace pasaje
