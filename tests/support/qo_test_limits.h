// The one allowance that every wall-clock limit of the suite (and the memory
// bounds of the hostile documents) makes for the sanitizers, which make a
// read several times slower and bigger.
#pragma once

#include <chrono>

namespace qo_test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr double kSanitizerFactor = 8.0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr double kSanitizerFactor = 8.0;
#else
inline constexpr double kSanitizerFactor = 1.0;
#endif
#else
inline constexpr double kSanitizerFactor = 1.0;
#endif

// A limit meant for a plain build, widened by the factor.
inline std::chrono::milliseconds TimeLimit(std::chrono::milliseconds plain) {
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(
      static_cast<double>(plain.count()) * kSanitizerFactor));
}

}  // namespace qo_test
