#pragma once

// PASAJE_SANITIZED in a build with AddressSanitizer or ThreadSanitizer, where the tests
// labelled heavy take many minutes and skip themselves.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PASAJE_SANITIZED 1
#endif
