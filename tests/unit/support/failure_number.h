#pragma once

// The error number an operation fails with, for tests of the platform's
// operations on either half.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/run_error.h"

namespace kestrel::testing {

// The RunError `body` raises; nullopt when it finishes.
inline std::optional<RunError> FailureOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const RunError& error) {
    return error;
  }
  return std::nullopt;
}

// The number of the RunError `body` raises; 0 when it finishes.
inline int32_t NumberOfFailure(const std::function<void()>& body) {
  const std::optional<RunError> failure = FailureOf(body);
  return failure ? failure->number() : 0;
}

// As NumberOfFailure, and the failure carries the standard description of its
// number (a failure that reaches a response is matched on both).
inline int32_t NumberOfStandardFailure(const std::function<void()>& body) {
  const std::optional<RunError> failure = FailureOf(body);
  if (!failure) return 0;
  EXPECT_EQ(failure->description(), StandardDescription(failure->number()));
  return failure->number();
}

}  // namespace kestrel::testing
