/*
 * Loads the Firebird client library on first use and shares one table of its entry points. The
 * table is published only when each name has resolved, so callers need no null checks on the
 * functions.
 */
#include "fb_client.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "db_error.h"

namespace pasaje {
namespace {

TFbClient LoadClient() {
  const char* configured = std::getenv("PASAJE_FBCLIENT");
  // A variable that is set but empty counts as unset.
  const std::string file = configured && *configured ? configured : "libfbclient.so.2";
  // The library stays loaded for the life of the process.
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    // Reading dlerror clears it, so the one result is kept.
    const char* why = dlerror();
    throw EClientLibraryError("Cannot load the Firebird client library " + file + ": " +
                              (why ? why : "unknown reason"));
  }
  TFbClient client;
#define PASAJE_FB_RESOLVE(name)                                                        \
  client.name = reinterpret_cast<decltype(client.name)>(dlsym(library, #name));        \
  if (!client.name)                                                                     \
    throw EClientLibraryError("The Firebird client library " + file + " lacks " #name);
  PASAJE_FB_FUNCTIONS(PASAJE_FB_RESOLVE)
#undef PASAJE_FB_RESOLVE
  client.fb_get_master_interface = reinterpret_cast<decltype(client.fb_get_master_interface)>(
      dlsym(library, "fb_get_master_interface"));
  // Resolved apart from the list because its type lives in namespace Firebird, while the list's
  // macro takes names from the global one.
  if (!client.fb_get_master_interface)
    throw EClientLibraryError("The Firebird client library " + file + " lacks fb_get_master_interface");
  client.master = client.fb_get_master_interface();
  client.dispatcher = client.master->getDispatcher();
  return client;
}

}  // namespace

const TFbClient& FbClient() {
  // A failed load is tried again by the next caller, which gets the same error.
  static const TFbClient client = LoadClient();
  return client;
}

}  // namespace pasaje
