/*
 * Turns failed appends and scarce disk space into a finding and a fix for an operator. An append
 * fault without a fix of its own is explained by inspecting the path afresh, and the cases are
 * tried from the least knowable to the most ordinary: unreachable, not a regular file, present but
 * refused, and last, missing. The space check uses the same inspection but needs only its free
 * byte count.
 */
#include "platform/file_diagnosis.h"

#include <cstdio>

namespace kestrel {

namespace {

// Below this many free bytes a line or record may not fit: writes fail.
constexpr uint64_t kFullBelowBytes = 64 * 1024;
// Below this many a busy day's log may not fit: a warning.
constexpr uint64_t kLowBelowBytes = 100 * 1024 * 1024;

}  // namespace

std::string PermissionBitsText(uint32_t mode) {
  // Octal, padded to four digits: decimal 416 reads "0640".
  char text[16];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
  return text;
}

std::string SystemWordsAside(const FileAccess& access) {
  return access.problem.empty() ? std::string() : " (" + access.problem + ")";
}

AppendDiagnosis WhyCannotAppend(const AppendFault& fault, std::string_view what,
                                const std::string& path, std::string_view variable) {
  const std::string named(what);
  if (!fault.fix.empty()) return {named + " " + fault.error.context(), fault.fix};
  const FileAccess access = InspectFileAccess(path);
  const std::string account = CurrentAccountName();
  const std::string elsewhere =
      "name a file the account " + account + " may write with " + std::string(variable);
  // Comes before the tests of `exists`, because behind an unsearchable folder a false `exists`
  // does not show that the file is missing.
  if (access.blocked) {
    return {named + " " + path + ": permission denied" + SystemWordsAside(access),
            "let the account " + account + " reach the folder, or " + elsewhere};
  }
  if (access.exists && !access.regular) {
    return {named + " " + path + " is " + access.kind + ", not a regular file",
            "remove it, or " + elsewhere};
  }
  if (access.exists) {
    // The owner is named as the reason only when the fault recorded one and the error was a
    // permission refusal; other errors get the general wording with the system's words.
    const bool refused_by_owner = !fault.owner.empty() && fault.error.number() == kPermissionDenied;
    return {!refused_by_owner ? named + " " + path + " cannot be written by this account (" +
                                    account + ")" + SystemWordsAside(access)
                              : named + " " + path + ": permission denied: it belongs to " +
                                    fault.owner + " (mode " + PermissionBitsText(access.mode) +
                                    "), and this account (" + account + ") may not write it",
            "chown " + account + " " + path + ", or " + elsewhere};
  }
  // Only a path with nothing there gets this far. The fault's own context stands in when the
  // inspection recorded no problem, so the line still gives a cause.
  return {
      named + " " + path + " cannot be created by this account (" + account + ")" +
          (access.problem.empty() ? " (" + fault.error.context() + ")" : SystemWordsAside(access)),
      "let the account " + account + " write its folder, or " + elsewhere};
}

std::optional<SpaceDiagnosis> LowFreeSpace(std::string_view what, const std::string& path) {
  const std::optional<uint64_t> free_bytes = InspectFileAccess(path).free_bytes;
  // Unknown free space counts as no finding rather than as a full disk.
  if (!free_bytes || *free_bytes >= kLowBelowBytes) return std::nullopt;
  const std::string where = "the file system of " + std::string(what) + " " + path;
  // Whole KiB, rounded down: 1000 bytes left reads "0 KiB free".
  const std::string left = std::to_string(*free_bytes / 1024) + " KiB free";
  const bool full = *free_bytes < kFullBelowBytes;
  return SpaceDiagnosis{
      full, full ? where + " is full (" + left + "): its writes fail" : where + " has " + left,
      "make room there, or move the file to a file system with room"};
}

}  // namespace kestrel
