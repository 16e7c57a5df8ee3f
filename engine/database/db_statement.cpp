/*
 * Executes statements that return no rows, with no parameters, with arrays or with blobs. SetSQL
 * holds the text, SetArrayColumns prepares a reusable input message for array parameters, and each
 * form of ExecQuery first checks the attachment and the transaction, since it starts neither. One
 * status object serves all the calls, so a statement object is not for use by two threads at once.
 */
#include "db_statement.h"

#include <cstring>

#include "db_error.h"
#include "fb_blob_stream.h"
#include "fb_handles.h"
#include "fb_slice.h"
#include "texts.h"

namespace pasaje {

// The input message of a statement whose parameters are arrays: one array id and one
// null indicator per parameter.
struct TArrayParameters {
  // One entry per parameter, in the same order as the two lists of offsets.
  std::vector<TSlice> slices;
  TOwned<Firebird::IMessageMetadata> metadata;
  std::vector<unsigned> offsets, nullOffsets;
  std::vector<std::max_align_t> message;
};

TStatement::TStatement(TConnection& connection, TTransaction& transaction)
    : connection_(connection), transaction_(transaction), status_(std::make_unique<TStatus>()) {}

TStatement::~TStatement() = default;

void TStatement::SetSQL(std::string_view sql) {
  // Reuses the buffer: no allocation per row once it is large enough.
  text_.assign(sql);
  // An empty text stays empty instead of becoming a bare line break.
  if (!text_.empty()) text_.append("\r\n");
}

void TStatement::ExecQuery() {
  if (!connection_.Connected()) throw EDatabaseError(Tr("Database", "Cannot perform operation -- DB is not open"));
  if (!transaction_.Active()) throw EDatabaseError(Tr("Database", "Transaction is not active"));
  if (arrays_) throw EDatabaseError(Tr("Database", "The statement has parameters and was executed without them"));
  Execute(connection_.Attachment(), transaction_.Handle(), text_, connection_.Dialect(), *status_);
}

void TStatement::SetArrayColumns(const std::vector<TArrayColumn>& columns) {
  if (columns.empty()) {
    arrays_.reset();
    return;
  }
  // Built aside and stored last, so a failure leaves the earlier parameters in force.
  auto arrays = std::make_unique<TArrayParameters>();
  for (const TArrayColumn& column : columns) arrays->slices.push_back(SliceOf(column));
  arrays->metadata = ArrayMessage(static_cast<unsigned>(columns.size()), arrays->offsets, arrays->nullOffsets,
                                  *status_);
  const unsigned length = arrays->metadata->getMessageLength(&*status_);
  status_->Check();
  // Units of the strictest alignment, rounded up: with 16-byte units, 20 bytes take 20 / 16 + 1 =
  // 2. An exact multiple gets one unit more, and the buffer is never empty.
  arrays->message.assign(length / sizeof(std::max_align_t) + 1, std::max_align_t{});
  arrays_ = std::move(arrays);
}

void TStatement::ExecQuery(const std::vector<FieldData>& arrays) {
  if (!connection_.Connected()) throw EDatabaseError(Tr("Database", "Cannot perform operation -- DB is not open"));
  if (!transaction_.Active()) throw EDatabaseError(Tr("Database", "Transaction is not active"));
  // Without columns set, even an empty list of values is refused; the plain ExecQuery is the one
  // for that.
  if (!arrays_ || arrays.size() != arrays_->slices.size())
    throw EDatabaseError(Arg(Tr("Database", "The statement has %1 parameters and was given %2 values"),
                             {std::to_string(arrays_ ? arrays_->slices.size() : 0), std::to_string(arrays.size())}));
  TArrayParameters& p = *arrays_;
  char* message = reinterpret_cast<char*>(p.message.data());
  // The message carries only ids, so each array must be written before the statement runs. Both
  // slots of every parameter are filled anew, NULL ones with a zero id, so nothing remains from
  // the execution before.
  for (size_t a = 0; a < arrays.size(); ++a) {
    const short null = arrays[a].isNull ? -1 : 0;
    std::memcpy(message + p.nullOffsets[a], &null, sizeof null);
    ISC_QUAD id{};
    if (!arrays[a].isNull)
      id = WriteSlice(connection_.Attachment(), transaction_.Handle(), p.slices[a], arrays[a].bytes, *status_);
    std::memcpy(message + p.offsets[a], &id, sizeof id);
  }
  Execute(connection_.Attachment(), transaction_.Handle(), text_, connection_.Dialect(), *status_,
          p.metadata.get(), message);
}

void TStatement::ExecQuery(const std::vector<TBlobParameter>& blobs) {
  if (!connection_.Connected()) throw EDatabaseError(Tr("Database", "Cannot perform operation -- DB is not open"));
  if (!transaction_.Active()) throw EDatabaseError(Tr("Database", "Transaction is not active"));
  // Columns given to SetArrayColumns play no part here; the parameters come from the blobs alone.
  ExecuteWithBlobs(connection_.Attachment(), transaction_.Handle(), text_, connection_.Dialect(), blobs, *status_);
}

}  // namespace pasaje
