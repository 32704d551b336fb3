// Whether a test may fork while other threads of the process run: the
// sanitizers' runtimes can deadlock such a child (clang 14), and
// ThreadSanitizer forbids new threads in it.
#pragma once

namespace morvi {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kForkAmidThreads = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool kForkAmidThreads = false;
#else
inline constexpr bool kForkAmidThreads = true;
#endif
#else
inline constexpr bool kForkAmidThreads = true;
#endif

}  // namespace morvi
