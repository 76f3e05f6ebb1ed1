#pragma once

// Which sanitizer this file is compiled under, for the few places that must know: GCC names them with
// predefined macros, clang only answers __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define QUILLOW_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLOW_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define QUILLOW_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUILLOW_THREAD_SANITIZER 1
#endif
#endif
