#include "db_query.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <strings.h>

#include "db_error.h"
#include "fb_handles.h"
#include "fb_slice.h"
#include "row_fetch.h"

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

struct TQuery::TPrepared {
  TOwned<Firebird::IStatement> statement;
  TOwned<Firebird::IMessageMetadata> metadata;  // of the row message
  std::shared_ptr<const TRowLayout> layout;
  TStatus status;
};

TQuery::TQuery(TConnection& connection, TTransaction& transaction)
    : connection_(connection), transaction_(transaction) {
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
  blobContents_.clear();
}

void TQuery::Prepare() {
  auto prepared = std::make_unique<TPrepared>();
  TStatus& status = prepared->status;
  TOwned<Firebird::IStatement> statement(connection_.Attachment()->prepare(
      &status, transaction_.Handle(), static_cast<unsigned>(sql_.size()), sql_.data(),
      static_cast<unsigned>(connection_.Dialect()), Firebird::IStatement::PREPARE_PREFETCH_METADATA));
  status.Check();
  TOwned<Firebird::IMessageMetadata> described(statement->getOutputMetadata(&status));
  status.Check();
  TOwned<Firebird::IMessageMetadata> metadata = FetchCharAsVarChar(described.get(), status);
  const unsigned count = metadata->getCount(&status);
  status.Check();
  auto layout = std::make_shared<TRowLayout>();
  layout->messageLength = metadata->getMessageLength(&status);
  status.Check();

  std::vector<TField> fields;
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
    // The collation, when the column has one of its own, is in the high byte.
    field.charsetId = metadata->getCharSet(&status, i) & 0xFFu;
    const TRowLayout::TColumn column = {metadata->getOffset(&status, i), metadata->getNullOffset(&status, i),
                                        metadata->getLength(&status, i)};
    status.Check();
    if (*kind == FieldKind::Array) {
      arrays.emplace_back(metadata->getRelation(&status, i), metadata->getField(&status, i));
      status.Check();
    } else {
      arrays.emplace_back();
    }
    fields.push_back(std::move(field));
    layout->columns.push_back(column);
  }

  layout->slices.resize(fields.size());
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
    layout->slices[f] = SliceOf(column->second);
  }

  layout->inlineContent.assign(fields.size(), -1);
  if (blobContents_.size() > fields.size())
    throw EDatabaseError("The query gives fewer columns than the blob contents it names");
  for (size_t b = 0; b < blobContents_.size(); ++b) {
    const size_t content = fields.size() - blobContents_.size() + b;
    const auto blob = std::find_if(fields.begin(), fields.end(), [&](const TField& field) {
      return field.value.kind == FieldKind::Blob && field.name == blobContents_[b];
    });
    if (blob == fields.end() || fields[content].value.kind != FieldKind::VarChar)
      throw EDatabaseError("The query gives no content of blob column " + blobContents_[b]);
    layout->inlineContent[blob - fields.begin()] = static_cast<int>(content);
  }

  prepared->statement = std::move(statement);
  prepared->metadata = std::move(metadata);
  prepared->layout = std::move(layout);
  prepared_ = std::move(prepared);
  fields_ = std::move(fields);
}

void TQuery::Describe() {
  connection_.Open();
  transaction_.EnsureActive();
  if (!prepared_) Prepare();
}

std::unique_ptr<TRowFetch> TQuery::OpenCursor() {
  Describe();
  TPrepared& p = *prepared_;
  TOwned<Firebird::IResultSet> cursor(
      p.statement->openCursor(&p.status, transaction_.Handle(), nullptr, nullptr, p.metadata.get(), 0));
  p.status.Check();
  active_ = true;
  return std::make_unique<TRowFetch>(connection_.Attachment(), transaction_.Handle(), p.layout, std::move(cursor));
}

void TQuery::Open() {
  if (active_) return;
  fetch_ = OpenCursor();
  eof_ = !FetchRow();
  Notify();
}

void TQuery::OpenReadingAhead(TRowText rowText) {
  if (active_) return;
  ahead_ = std::make_unique<TReadAheadCursor>(OpenCursor(), fields_, std::move(rowText));
  eof_ = !FetchRow();
  Notify();
}

void TQuery::Next() {
  if (!active_ || eof_) return;
  eof_ = !FetchRow();
  Notify();
}

bool TQuery::FetchRow() { return ahead_ ? ahead_->Next(fields_) : fetch_->Next(fields_); }

const std::string& TQuery::RowText() const {
  if (!ahead_) throw std::logic_error("a row's text is made only while the rows are read ahead");
  return ahead_->Text();
}

void TQuery::StopReading() noexcept {
  if (ahead_) ahead_->Stop();
}

void TQuery::Close() {
  if (ahead_) {
    // The cursor's thread has closed it, or closes it as it stops.
    ahead_->Stop();
    for (TField& field : fields_) field.value = {field.value.kind, field.value.scale, true, {}};
    ahead_.reset();
  }
  if (!active_) return;
  active_ = false;
  eof_ = true;
  std::unique_ptr<TRowFetch> fetch = std::move(fetch_);
  if (fetch) fetch->Close();
}

void TQuery::Unprepare() {
  Close();
  if (!prepared_) return;
  fields_.clear();
  std::unique_ptr<TPrepared> prepared = std::move(prepared_);
  End(prepared->statement, prepared->status,
      [](auto* object, Firebird::CheckStatusWrapper* status) { object->free(status); });
}

const TField* TQuery::FindField(std::string_view name) const {
  for (const TField& field : fields_)
    if (field.name.size() == name.size() && strncasecmp(field.name.data(), name.data(), name.size()) == 0)
      return &field;
  return nullptr;
}

}  // namespace pasaje
