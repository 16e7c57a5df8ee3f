/*
 * Runs a read query through Firebird's client interface and hands its rows out one at a time in a
 * single reused vector of fields. Describe makes sure of the attachment, the transaction and the
 * prepared statement, in that order, and OpenCursor builds on it. Open and OpenReadingAhead then
 * differ only in who reads the rows, and FetchRow picks the source for both. Close ends the cursor
 * but keeps the statement for another opening, while Unprepare gives up both. The field values
 * view buffers of the cursor, so they hold only until the next row or the close.
 */
#include "db_query.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>

#include "db_array.h"
#include "db_error.h"
#include "fb_blob_stream.h"
#include "fb_describe.h"
#include "fb_handles.h"
#include "fb_slice.h"
#include "row_fetch.h"
#include "texts.h"

namespace pasaje {

// What one successful Prepare yields, kept and dropped as a whole. The layout is shared with each
// cursor opened from the statement, and the status is reused by opening and freeing.
struct TQuery::TPrepared {
  TOwned<Firebird::IStatement> statement;
  TOwned<Firebird::IMessageMetadata> metadata;  // of the row message
  std::shared_ptr<const TRowLayout> layout;
  TStatus status;
};

TQuery::TQuery(TConnection& connection, TTransaction& transaction)
    : connection_(connection), transaction_(transaction) {
  // Registering on both lets either one reach the query when it ends. The destructor unregisters
  // from both, so the connection and the transaction must outlive the query.
  connection_.Register(this);
  transaction_.Register(this);
}

TQuery::~TQuery() {
  // The reading thread uses the connection and the transaction, so it has to end before the query
  // leaves their lists. The members then go in reverse order of declaration: the cursors first,
  // the prepared statement after them.
  StopReading();
  transaction_.Unregister(this);
  connection_.Unregister(this);
}

void TQuery::SetSQL(std::string sql) {
  // The same text keeps everything: the statement, an open cursor and the blob settings. A new
  // text resets those settings, so they must be given again after it.
  if (sql == sql_) return;
  Unprepare();
  sql_ = std::move(sql);
  blobContents_.clear();
  streamAbove_ = 0;
}

// Needs an attached connection and an active transaction, which Describe sees to. Everything is
// built in locals and moved to the members at the end, so an error on the way leaves the query
// unprepared.
void TQuery::Prepare() {
  auto prepared = std::make_unique<TPrepared>();
  TStatus& status = prepared->status;
  TOwned<Firebird::IStatement> statement(connection_.Attachment()->prepare(
      &status, transaction_.Handle(), static_cast<unsigned>(sql_.size()), sql_.data(),
      static_cast<unsigned>(connection_.Dialect()), Firebird::IStatement::PREPARE_PREFETCH_METADATA));
  status.Check();
  TOwned<Firebird::IMessageMetadata> described(statement->getOutputMetadata(&status));
  status.Check();
  // This second metadata gives the message its length here and is passed again when the cursor
  // opens; the two must agree, or the fields would be read from wrong places.
  TOwned<Firebird::IMessageMetadata> metadata = FetchCharAsVarChar(described.get(), status);
  auto layout = std::make_shared<TRowLayout>();
  layout->messageLength = metadata->getMessageLength(&status);
  status.Check();

  std::vector<std::pair<std::string, std::string>> arrays;  // relation and field of each array
  std::vector<TField> fields = DescribeFields(described.get(), metadata.get(), status, *layout, arrays);
  AddArrayShapes(fields, arrays, *layout);
  PlaceBlobContents(fields, *layout);
  layout->streamAbove = streamAbove_;

  prepared->statement = std::move(statement);
  prepared->metadata = std::move(metadata);
  prepared->layout = std::move(layout);
  prepared_ = std::move(prepared);
  fields_ = std::move(fields);
}

void TQuery::AddArrayShapes(std::vector<TField>& fields,
                            const std::vector<std::pair<std::string, std::string>>& arrays, TRowLayout& layout) {
  layout.slices.resize(fields.size());
  // One catalogue lookup serves all the arrays of a relation: three array columns from two
  // relations cost two lookups.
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

// Pairs each named blob column with the trailing column that carries its text; -1 stays where a
// field has none. With 5 fields and 2 names, the contents are fields 3 and 4, since 5 - 2 + 0 = 3.
void TQuery::PlaceBlobContents(const std::vector<TField>& fields, TRowLayout& layout) const {
  layout.inlineContent.assign(fields.size(), -1);
  // Also keeps the unsigned subtraction below from wrapping round.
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
  // No input message is passed, so any value the query needs must stand in its text as a literal.
  TOwned<Firebird::IResultSet> cursor(
      p.statement->openCursor(&p.status, transaction_.Handle(), nullptr, nullptr, p.metadata.get(), 0));
  p.status.Check();
  // Set only once the server has opened the cursor; Close relies on it to know whether there is
  // one to end.
  active_ = true;
  return std::make_unique<TRowFetch>(connection_.Attachment(), transaction_.Handle(), p.layout, std::move(cursor));
}

void TQuery::Open() {
  if (active_) return;
  fetch_ = OpenCursor();
  // When the first fetch raises, the query stays active with eof_ still true: Next then does
  // nothing, and Close still ends the cursor.
  eof_ = !FetchRow();
  Notify();
}

void TQuery::OpenReadingAhead(TRowText rowText) {
  if (active_) return;
  // The fields are passed by reference, so the constructor sees them as OpenCursor's preparation
  // has left them.
  ahead_ = std::make_unique<TReadAheadCursor>(OpenCursor(), fields_, std::move(rowText));
  eof_ = !FetchRow();
  Notify();
}

void TQuery::Next() {
  if (!active_ || eof_) return;
  eof_ = !FetchRow();
  Notify();
}

// These members are defined here because destroying or replacing the reader needs its complete
// type, which the header only declares.
TBlobPieces::TBlobPieces(std::unique_ptr<TBlobReader> reader) : reader_(std::move(reader)) {}
TBlobPieces::~TBlobPieces() = default;
TBlobPieces::TBlobPieces(TBlobPieces&&) noexcept = default;
TBlobPieces& TBlobPieces::operator=(TBlobPieces&&) noexcept = default;

std::string_view TBlobPieces::Next() {
  const std::string_view piece = reader_->Next();
  // An empty piece marks the end, so the blob is closed here only when read through; one dropped
  // earlier is left to the reader's destructor.
  if (piece.empty()) reader_->Close();
  return piece;
}

// A streamed value carries the blob's id in its bytes, not its content. The id is copied out
// because the bytes need not be aligned for it.
TBlobPieces TQuery::OpenStreamedBlob(const FieldData& value) {
  ISC_QUAD id;
  if (!value.streamed || value.bytes.size() != sizeof id)
    throw std::logic_error("OpenStreamedBlob: the value is no streamed blob");
  std::memcpy(&id, value.bytes.data(), sizeof id);
  return TBlobPieces(std::make_unique<TBlobReader>(connection_.Attachment(), transaction_.Handle(), id));
}

void TQuery::ReadStreamedBlob(const FieldData& value, const std::function<void(std::string_view)>& segment) {
  TBlobPieces blob = OpenStreamedBlob(value);
  for (std::string_view piece = blob.Next(); !piece.empty(); piece = blob.Next()) segment(piece);
}

bool TQuery::FetchRow() { return ahead_ ? ahead_->Next(fields_) : fetch_->Next(fields_); }

const std::string& TQuery::RowText() const {
  if (!ahead_) throw std::logic_error("a row's text is made only while the rows are read ahead");
  return ahead_->Text();
}

void TQuery::StopReading() noexcept {
  // The cursor object is kept, so RowText still answers for the current row; Close lets go of it.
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
  // Taken out of the member first, so the query already counts as closed if closing the cursor
  // raises.
  std::unique_ptr<TRowFetch> fetch = std::move(fetch_);
  if (fetch) fetch->Close();
}

void TQuery::Unprepare() {
  // The cursor goes before its statement. If closing it raises, the statement stays prepared and
  // can be used again.
  Close();
  if (!prepared_) return;
  fields_.clear();
  std::unique_ptr<TPrepared> prepared = std::move(prepared_);
  End(prepared->statement, prepared->status,
      [](auto* object, Firebird::CheckStatusWrapper* status) { object->free(status); });
}

}  // namespace pasaje
