/*
 * Looks up the fixed English text for a run-time error number by walking a small table, with one
 * catch-all text for numbers it does not hold. RunError's number-only constructor copies its
 * description from here.
 */
#include "platform/run_error.h"

#include <array>
#include <utility>

namespace kestrel {

std::string_view StandardDescription(int32_t number) {
  // The size is written out, so a new row needs it raised too: with fewer rows than the size, the
  // rest would be number 0 with empty text, and a lookup of 0 would find them.
  static constexpr std::array<std::pair<int32_t, std::string_view>, 19> kTable{{
      {kInvalidProcedureCall, "Invalid procedure call or argument"},
      {kOverflow, "Overflow"},
      {kOutOfMemory, "Out of memory"},
      {kSubscriptOutOfRange, "Subscript out of range"},
      {kTypeMismatch, "Type mismatch"},
      {kInternalError, "Internal error"},
      {kBadFileNameOrNumber, "Bad file name or number"},
      {kFileNotFound, "File not found"},
      {kBadFileMode, "Bad file mode"},
      {kFileAlreadyOpen, "File already open"},
      {kDeviceIoError, "Device I/O error"},
      {kDiskFull, "Disk full"},
      {kTooManyFiles, "Too many files"},
      {kDeviceUnavailable, "Device unavailable"},
      {kPermissionDenied, "Permission denied"},
      {kDiskNotReady, "Disk not ready"},
      {kPathFileAccessError, "Path/File access error"},
      {kPathNotFound, "Path not found"},
      {kInvalidUseOfNull, "Invalid use of Null"},
  }};
  for (const auto& [n, text] : kTable) {
    if (n == number) return text;
  }
  return "Application-defined or object-defined error";
}

}  // namespace kestrel
