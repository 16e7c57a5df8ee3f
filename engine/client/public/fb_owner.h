#pragma once

// The one owner shape for the client library's objects: move-only, and when
// it still holds an object at destruction it ends it quietly (detach,
// rollback, free, close or cancel; a plain release when that fails). The
// named operations that end an object and raise are in fb_handles.h.
// This header needs no client header, so owners can be members of the
// layer's public classes.

#include <memory>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
class IMetadataBuilder;
class IBlob;
}  // namespace Firebird

namespace pasaje {

struct TEndQuietly {
  void operator()(Firebird::IAttachment* attachment) const noexcept;
  void operator()(Firebird::ITransaction* transaction) const noexcept;
  void operator()(Firebird::IStatement* statement) const noexcept;
  void operator()(Firebird::IResultSet* cursor) const noexcept;
  void operator()(Firebird::IMessageMetadata* metadata) const noexcept;
  void operator()(Firebird::IMetadataBuilder* builder) const noexcept;
  void operator()(Firebird::IBlob* blob) const noexcept;
};

template <typename T>
using TOwned = std::unique_ptr<T, TEndQuietly>;

}  // namespace pasaje
