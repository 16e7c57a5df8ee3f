#pragma once

// The Firebird client library, loaded at run time. Only the database layer
// includes this header: ibase.h stays inside it.

#include <ibase.h>

#include <firebird/Interface.h>

namespace pasaje {

#define PASAJE_FB_FUNCTIONS(X)    \
  X(isc_dsql_allocate_statement)  \
  X(isc_dsql_prepare)             \
  X(isc_dsql_describe)            \
  X(isc_dsql_execute)             \
  X(isc_dsql_execute_immediate)   \
  X(isc_dsql_fetch)               \
  X(isc_dsql_free_statement)      \
  X(isc_dsql_sql_info)            \
  X(isc_database_info)            \
  X(isc_open_blob2)               \
  X(isc_get_segment)              \
  X(isc_close_blob)               \
  X(fb_interpret)                 \
  X(fb_get_database_handle)       \
  X(fb_get_transaction_handle)

struct TFbClient {
#define PASAJE_FB_POINTER(name) decltype(&::name) name = nullptr;
  PASAJE_FB_FUNCTIONS(PASAJE_FB_POINTER)
#undef PASAJE_FB_POINTER
  decltype(&Firebird::fb_get_master_interface) fb_get_master_interface = nullptr;
  Firebird::IMaster* master = nullptr;
  Firebird::IProvider* dispatcher = nullptr;
};

// The loaded client library: "libfbclient.so.2", or the file named by
// PASAJE_FBCLIENT. Loads it on the first call; throws EClientLibraryError
// when it cannot be loaded.
const TFbClient& FbClient();

}  // namespace pasaje
