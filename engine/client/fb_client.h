#pragma once

// The Firebird client library, loaded at run time. Only the client wrappers and the
// database layer's sources include this header: ibase.h stays inside them.

#include <ibase.h>

#include <firebird/Interface.h>

namespace pasaje {

// The classic functions still used: only the message text of a status vector.
#define PASAJE_FB_FUNCTIONS(X) X(fb_interpret)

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
