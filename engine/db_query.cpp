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
#include "texts.h"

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

// The kinds a Firebird 4 server describes when a connection asks for them natively;
// this client's header predates them.
constexpr unsigned kSqlTimeZoneEx = 32748;
constexpr unsigned kSqlTimestampZoneEx = 32750;
constexpr unsigned kSqlInt128 = 32752;
constexpr unsigned kSqlTimestampZone = 32754;
constexpr unsigned kSqlTimeZone = 32756;
constexpr unsigned kSqlDecFloat16 = 32760;
constexpr unsigned kSqlDecFloat34 = 32762;

std::string TypeName(unsigned type) {
  switch (type & ~1u) {
    case SQL_D_FLOAT: return "D_FLOAT";
    case SQL_QUAD: return "QUAD";
    case SQL_NULL: return "NULL";
    case kSqlInt128: return "INT128";
    case kSqlDecFloat16: return "DECFLOAT(16)";
    case kSqlDecFloat34: return "DECFLOAT(34)";
    case kSqlTimeZone:
    case kSqlTimeZoneEx: return "TIME WITH TIME ZONE";
    case kSqlTimestampZone:
    case kSqlTimestampZoneEx: return "TIMESTAMP WITH TIME ZONE";
    default: return Arg(Tr("Database", "number %1"), {std::to_string(type & ~1u)});
  }
}

// A result column of a kind the program cannot read stops the query: left out, its
// values would be neither copied nor compared, and nothing would say so.
EDatabaseError UnreadableColumn(Firebird::IMessageMetadata* described, unsigned i, unsigned type, TStatus& status) {
  const std::string name = described->getAlias(&status, i);
  status.Check();
  const std::string relation = described->getRelation(&status, i);
  status.Check();
  return EDatabaseError(
      relation.empty()
          ? Arg(Tr("Database", "Column %1 is of type %2, which the program cannot read"), {name, TypeName(type)})
          : Arg(Tr("Database", "Column %1 of %2 is of type %3, which the program cannot read"),
                {name, relation, TypeName(type)}));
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

// Each result column as a field, with its place in the row message, and for arrays the
// relation and field that name their shape.
std::vector<TField> DescribeFields(Firebird::IMessageMetadata* described, Firebird::IMessageMetadata* metadata,
                                   TStatus& status, TRowLayout& layout,
                                   std::vector<std::pair<std::string, std::string>>& arrays) {
  const unsigned count = metadata->getCount(&status);
  status.Check();
  std::vector<TField> fields;
  for (unsigned i = 0; i < count; ++i) {
    // The kind as described: a CHAR stays a CHAR, fetched as a VARCHAR.
    const unsigned type = described->getType(&status, i);
    status.Check();
    const auto kind = KindOf(type);
    if (!kind) throw UnreadableColumn(described, i, type, status);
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
    layout.columns.push_back(column);
  }
  return fields;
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
  auto layout = std::make_shared<TRowLayout>();
  layout->messageLength = metadata->getMessageLength(&status);
  status.Check();

  std::vector<std::pair<std::string, std::string>> arrays;  // relation and field of each array
  std::vector<TField> fields = DescribeFields(described.get(), metadata.get(), status, *layout, arrays);
  AddArrayShapes(fields, arrays, *layout);
  PlaceBlobContents(fields, *layout);

  prepared->statement = std::move(statement);
  prepared->metadata = std::move(metadata);
  prepared->layout = std::move(layout);
  prepared_ = std::move(prepared);
  fields_ = std::move(fields);
}

void TQuery::AddArrayShapes(std::vector<TField>& fields,
                            const std::vector<std::pair<std::string, std::string>>& arrays, TRowLayout& layout) {
  layout.slices.resize(fields.size());
  std::map<std::string, std::map<std::string, TArrayColumn>> shapes;  // by relation
  for (size_t f = 0; f < fields.size(); ++f) {
    if (fields[f].value.kind != FieldKind::Array) continue;
    const auto& [relation, name] = arrays[f];
    auto known = shapes.find(relation);
    if (known == shapes.end())
      known = shapes.emplace(relation, ArrayColumns(connection_, transaction_, relation)).first;
    const auto column = known->second.find(name);
    if (column == known->second.end())
      throw EDatabaseError(Arg(Tr("Database", "The catalogue has no array column %1 in %2"), {name, relation}));
    fields[f].array = std::make_shared<const TArrayColumn>(column->second);
    layout.slices[f] = SliceOf(column->second);
  }
}

void TQuery::PlaceBlobContents(const std::vector<TField>& fields, TRowLayout& layout) const {
  layout.inlineContent.assign(fields.size(), -1);
  if (blobContents_.size() > fields.size())
    throw EDatabaseError(Tr("Database", "The query gives fewer columns than the blob contents it names"));
  for (size_t b = 0; b < blobContents_.size(); ++b) {
    const size_t content = fields.size() - blobContents_.size() + b;
    const auto blob = std::find_if(fields.begin(), fields.end(), [&](const TField& field) {
      return field.value.kind == FieldKind::Blob && field.name == blobContents_[b];
    });
    if (blob == fields.end() || fields[content].value.kind != FieldKind::VarChar)
      throw EDatabaseError(Arg(Tr("Database", "The query gives no content of blob column %1"), {blobContents_[b]}));
    layout.inlineContent[blob - fields.begin()] = static_cast<int>(content);
  }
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
  // The values handed out view the cursor's buffers, which go with it.
  for (TField& field : fields_) field.value = {field.value.kind, field.value.scale, true, {}};
  if (ahead_) {
    // The cursor's thread has closed it, or closes it as it stops.
    ahead_->Stop();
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
