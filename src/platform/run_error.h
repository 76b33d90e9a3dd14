#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace kestrel {

// Run-time error numbers the system raises itself. Their standard English
// descriptions live in one table (StandardDescription); callers match on both.
enum RunErrorNumber : int32_t {
  kInvalidProcedureCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kTypeMismatch = 13,
  kInternalError = 51,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
  kInvalidUseOfNull = 94,
};

// The standard description of a run-time error number, or
// "Application-defined or object-defined error" for a number not in the table.
std::string_view StandardDescription(int32_t number);

// The one error type that platform operations, conversions and database calls
// throw. Every routine catches it at its own boundary; it never leaves a routine.
class RunError : public std::runtime_error {
 public:
  RunError(int32_t number, std::string description)
      : std::runtime_error(description), number_(number), description_(std::move(description)) {}

  // An error with the standard description of `number`.
  explicit RunError(RunErrorNumber number)
      : RunError(number, std::string(StandardDescription(number))) {}

  int32_t number() const { return number_; }
  const std::string& description() const { return description_; }

  // What the number and its standard description leave out, for an operator:
  // the file and the system's own words ("/srv/in/a.out: Permission denied").
  // Empty when there is nothing to add. Never part of a response, whose error
  // lines callers match on.
  const std::string& context() const { return context_; }
  RunError& set_context(std::string context) {
    context_ = std::move(context);
    return *this;
  }

 private:
  int32_t number_;
  std::string description_;
  std::string context_;
};

// The generic trap: runs `body`; any error it raises is turned into a
// RunError and handed to `on_error` instead of travelling further. Returns
// true when `body` finished.
template <typename Body, typename OnError>
bool CatchRunError(Body&& body, OnError&& on_error) {
  try {
    body();
    return true;
  } catch (const RunError& error) {
    on_error(error);
  } catch (const std::bad_alloc&) {
    on_error(RunError(kOutOfMemory));
  } catch (const std::exception& error) {
    on_error(RunError(kInternalError, error.what()));
  }
  return false;
}

}  // namespace kestrel
