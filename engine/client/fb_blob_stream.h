#pragma once

// A blob read or written in segments, never whole in memory.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "blob_parameter.h"
#include "fb_client.h"
#include "fb_owner.h"
#include "fb_status.h"

namespace pasaje {

constexpr std::uint64_t kWholeBlob = ~std::uint64_t{0};

// Replaces `content` by the whole blob when it holds at most `most` bytes (kWholeBlob:
// whatever its length), and gives nothing; a longer blob is left unread, and its length
// is given.
std::optional<std::uint64_t> ReadBlobUpTo(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                                          ISC_QUAD id, std::uint64_t most, std::string& content,
                                          std::vector<char>& chunk, TStatus& status);

// A blob opened for reading, one segment at a time.
class TBlobReader {
 public:
  TBlobReader(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, ISC_QUAD id);
  TBlobReader(TBlobReader&&) noexcept = default;
  TBlobReader& operator=(TBlobReader&&) noexcept = default;

  // The next piece of the content, viewing this object's buffer until the next call;
  // empty at the end.
  std::string_view Next();
  // Closes the blob; raises on failure, after which it is ended quietly.
  void Close();

 private:
  TOwned<Firebird::IBlob> blob_;
  std::vector<char> chunk_;
  std::unique_ptr<TStatus> status_ = std::make_unique<TStatus>();
};

// A new blob written one segment at a time. Until it is closed, destroying it cancels it.
class TBlobWriter {
 public:
  TBlobWriter(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction);
  TBlobWriter(TBlobWriter&&) noexcept = default;
  TBlobWriter& operator=(TBlobWriter&&) noexcept = default;

  // Appends `bytes`, in segments of at most kBlobSegmentBytes.
  void Write(std::string_view bytes);
  // Closes the blob and gives its id, for a parameter of a statement in the same
  // transaction.
  ISC_QUAD Close();

 private:
  TOwned<Firebird::IBlob> blob_;
  ISC_QUAD id_{};
  std::unique_ptr<TStatus> status_ = std::make_unique<TStatus>();
};

// Prepares and executes `sql`, a statement that returns no rows and whose parameters are
// `parameters`, in order, in one call: each content is first written into a new blob of
// `transaction`, which is then the parameter's value.
void ExecuteWithBlobs(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, std::string_view sql,
                      int dialect, const std::vector<TBlobParameter>& parameters, TStatus& status);

}  // namespace pasaje
