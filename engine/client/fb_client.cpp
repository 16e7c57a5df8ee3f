/*
 * Opens the Firebird client library with dlopen, looks up the functions the program calls and
 * obtains the master interface and its dispatcher. The result is built once, on the first call of
 * FbClient, and shared by reference from then on.
 */
#include "fb_client.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "db_error.h"
#include "texts.h"

namespace pasaje {
namespace {

TFbClient LoadClient() {
  const char* configured = std::getenv("PASAJE_FBCLIENT");
  // A variable that is set but empty counts as unset.
  const std::string file = configured && *configured ? configured : "libfbclient.so.2";
  // The library stays loaded for the life of the process.
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    // dlerror clears its message when read, so it is called once and the pointer kept.
    const char* why = dlerror();
    throw EClientLibraryError(Arg(Tr("Database", "Cannot load the Firebird client library %1: %2"),
                                  {file, why ? why : Tr("Database", "unknown reason")}));
  }
  TFbClient client;
// A missing symbol throws here, so no listed pointer is left null in a client that is returned.
#define PASAJE_FB_RESOLVE(name)                                                        \
  client.name = reinterpret_cast<decltype(client.name)>(dlsym(library, #name));        \
  if (!client.name)                                                                     \
    throw EClientLibraryError(Arg(Tr("Database", "The Firebird client library %1 lacks %2"), {file, #name}));
  // fb_get_master_interface is looked up apart from this list because it is declared in namespace
  // Firebird, while the list's pointer macro names global functions.
  PASAJE_FB_FUNCTIONS(PASAJE_FB_RESOLVE)
#undef PASAJE_FB_RESOLVE
  client.fb_get_master_interface = reinterpret_cast<decltype(client.fb_get_master_interface)>(
      dlsym(library, "fb_get_master_interface"));
  if (!client.fb_get_master_interface)
    throw EClientLibraryError(
        Arg(Tr("Database", "The Firebird client library %1 lacks %2"), {file, "fb_get_master_interface"}));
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
