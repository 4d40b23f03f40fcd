#pragma once
// TAVELIA_TEST_ASAN is defined when the tests are built with AddressSanitizer,
// for the tests that only it can tell.
#if defined(__SANITIZE_ADDRESS__)
#define TAVELIA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVELIA_TEST_ASAN 1
#endif
#endif
