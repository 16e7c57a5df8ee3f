#include "fb_blob_stream.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "fb_handles.h"

namespace pasaje {
namespace {

using Firebird::CheckStatusWrapper;

std::uint64_t TotalLength(Firebird::IBlob* blob, TStatus& status) {
  const unsigned char items[] = {isc_info_blob_total_length, isc_info_end};
  unsigned char answer[32];
  blob->getInfo(&status, sizeof items, items, sizeof answer, answer);
  status.Check();
  // An item of its tag, a 2-byte length and a little-endian integer.
  if (answer[0] != isc_info_blob_total_length) return 0;
  const std::size_t length = answer[1] | (answer[2] << 8);
  std::uint64_t value = 0;
  for (std::size_t i = std::min<std::size_t>(length, 8); i-- > 0;) value = (value << 8) | answer[3 + i];
  return value;
}

void CloseBlob(TOwned<Firebird::IBlob>& blob, TStatus& status) {
  End(blob, status, [](auto* object, CheckStatusWrapper* s) { object->close(s); });
}

}  // namespace

std::optional<std::uint64_t> ReadBlobUpTo(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                                          ISC_QUAD id, std::uint64_t most, std::string& content,
                                          std::vector<char>& chunk, TStatus& status) {
  TOwned<Firebird::IBlob> blob(attachment->openBlob(&status, transaction, &id, 0, nullptr));
  status.Check();
  // Asking for the length costs a round trip of its own: only where it may stop the reading.
  if (most != kWholeBlob) {
    const std::uint64_t length = TotalLength(blob.get(), status);
    if (length > most) {
      CloseBlob(blob, status);
      return length;
    }
  }
  if (chunk.size() < kBlobSegmentBytes) chunk.resize(kBlobSegmentBytes);
  content.clear();
  for (;;) {
    unsigned got = 0;
    const int result = blob->getSegment(&status, kBlobSegmentBytes, chunk.data(), &got);
    if (result == Firebird::IStatus::RESULT_NO_DATA) break;
    if (result != Firebird::IStatus::RESULT_OK && result != Firebird::IStatus::RESULT_SEGMENT) status.Check();
    content.append(chunk.data(), got);
  }
  CloseBlob(blob, status);
  return std::nullopt;
}

TBlobReader::TBlobReader(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, ISC_QUAD id)
    : chunk_(kBlobSegmentBytes) {
  blob_.reset(attachment->openBlob(&*status_, transaction, &id, 0, nullptr));
  status_->Check();
}

std::string_view TBlobReader::Next() {
  if (!blob_) return {};
  for (;;) {
    unsigned got = 0;
    const int result = blob_->getSegment(&*status_, kBlobSegmentBytes, chunk_.data(), &got);
    if (result == Firebird::IStatus::RESULT_NO_DATA) return {};
    if (result != Firebird::IStatus::RESULT_OK && result != Firebird::IStatus::RESULT_SEGMENT) status_->Check();
    // An empty segment is no end.
    if (got) return {chunk_.data(), got};
  }
}

void TBlobReader::Close() {
  if (blob_) CloseBlob(blob_, *status_);
}

TBlobWriter::TBlobWriter(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction) {
  blob_.reset(attachment->createBlob(&*status_, transaction, &id_, 0, nullptr));
  status_->Check();
}

void TBlobWriter::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto piece = static_cast<unsigned>(std::min(bytes.size(), kBlobSegmentBytes));
    blob_->putSegment(&*status_, piece, bytes.data());
    status_->Check();
    bytes.remove_prefix(piece);
  }
}

ISC_QUAD TBlobWriter::Close() {
  CloseBlob(blob_, *status_);
  return id_;
}

void ExecuteWithBlobs(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, std::string_view sql,
                      int dialect, const std::vector<TBlobParameter>& parameters, TStatus& status) {
  // The message is declared here rather than described by the server, which would cost a
  // round trip of its own before the execution.
  const auto count = static_cast<unsigned>(parameters.size());
  TOwned<Firebird::IMetadataBuilder> builder(FbClient().master->getMetadataBuilder(&status, count));
  status.Check();
  for (unsigned i = 0; i < count; ++i) {
    builder->setType(&status, i, SQL_BLOB + 1);
    status.Check();
    builder->setSubType(&status, i, parameters[i].subType);
    status.Check();
    builder->setCharSet(&status, i, parameters[i].charset);
    status.Check();
    builder->setLength(&status, i, sizeof(ISC_QUAD));
    status.Check();
  }
  TOwned<Firebird::IMessageMetadata> input(builder->getMetadata(&status));
  status.Check();
  const unsigned length = input->getMessageLength(&status);
  status.Check();
  std::vector<std::max_align_t> message(length / sizeof(std::max_align_t) + 1);
  char* bytes = reinterpret_cast<char*>(message.data());
  for (unsigned i = 0; i < count; ++i) {
    const unsigned offset = input->getOffset(&status, i);
    status.Check();
    const unsigned nullOffset = input->getNullOffset(&status, i);
    status.Check();
    TBlobWriter blob(attachment, transaction);
    parameters[i].content([&](std::string_view piece) { blob.Write(piece); });
    const ISC_QUAD id = blob.Close();
    const short notNull = 0;
    std::memcpy(bytes + nullOffset, &notNull, sizeof notNull);
    std::memcpy(bytes + offset, &id, sizeof id);
  }
  Execute(attachment, transaction, sql, dialect, status, input.get(), bytes);
}

}  // namespace pasaje
