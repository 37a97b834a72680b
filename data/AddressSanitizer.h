#pragma once
// Defines FILUMEN_ADDRESS_SANITIZER when the code is built with AddressSanitizer (GCC or clang).

#if defined(__SANITIZE_ADDRESS__)
#define FILUMEN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FILUMEN_ADDRESS_SANITIZER 1
#endif
#endif
