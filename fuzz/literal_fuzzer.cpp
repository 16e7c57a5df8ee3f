/*
 * Turns any fault CheckLiteral reports into an abort, which libFuzzer records as a crashing input.
 */
#include <cstdio>
#include <cstdlib>

#include "literal_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fault = pasaje::fuzz::CheckLiteral(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
