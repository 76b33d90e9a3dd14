// Hostile request and registry files never crash a run: it ends with exit
// status 0 and a well-formed response file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <regex>

#include "support/batch_run.h"
#include "support/desk_requests.h"

namespace kestrel::e2e {
namespace {

using ::testing::HasSubstr;

// A request the desk answers without touching its data: three known lines.
const std::string kRequiredLines = CrLfText(UnsupportedRequest());
// Compared with the whole response, so junk in the request may not add, drop or reorder a single
// line.
const std::string kUnsupportedAnswer = CrLfText(
    {"REQUEST_RETURN_CODE|1|1|50000",
     "REQUEST_ERROR_MSG|1|1|Request processor called {Kestrelbatch.exe } does NOT support the "
     "REQUEST_DELETE method.",
     "REQUEST_METHOD|1|1|REQUEST_DELETE"});

// The standard fixes the output of mt19937, so a seed gives the same bytes on every platform and a
// failing case can be repeated. The bytes can include NUL, CR, LF and the '|' separator.
std::string RandomBytes(size_t count, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// Takes the literal as an array to keep its inner NULs, at which a plain const char* conversion
// would stop. N counts the closing NUL, hence N - 1: "\0\0\0\r\n" has N = 6 and gives 5 bytes.
template <size_t N>
std::string WithNuls(const char (&text)[N]) {
  return std::string(text, N - 1);
}

std::string ManyLines(size_t count) {
  std::string text;
  // A line such as "FILLER_0|1|1|v" with its CR LF is exactly 16 bytes, because i % 10 keeps the
  // number to one digit; 1,000,000 lines fill 16,000,000 bytes without the string growing.
  text.reserve(count * 16);
  for (size_t i = 0; i < count; ++i) text += "FILLER_" + std::to_string(i % 10) + "|1|1|v\r\n";
  return text;
}

// Binary mode keeps CR and LF as given on every platform. The temporary stream closes at the end
// of the statement, so the bytes are in the file before a run starts.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every line "NAME|1|1|VALUE" ended by CR LF, and nothing after the last one.
void ExpectWellFormed(const std::string& response) {
  // A failed ASSERT_ leaves only this helper; the calling test goes on with its own checks.
  ASSERT_FALSE(response.empty());
  ASSERT_EQ(response.substr(response.size() - 2), "\r\n");
  static const std::regex kLine(R"([A-Z_]+\|1\|1\|[^\r\n]*)");
  for (const std::string& line : SplitCrLf(response))
    EXPECT_TRUE(std::regex_match(line, kLine)) << line;
}

struct RequestCase {
  std::string title;
  std::string content;
  bool answered_as_unsupported;  // else: only well-formed
};

// Where the flag is true, the required lines stay whole and the junk has lines of its own before
// or after them, so the answer must be the usual one. The last two cases hold no usable request
// and must end in 50001, the code for missing required values.
std::vector<RequestCase> RequestCases() {
  const std::string body = kRequiredLines;
  // Drops the two bytes of the final CR LF; the last line itself stays complete.
  const std::string no_final_line_end = body.substr(0, body.size() - 2);
  return {
      {"binary bytes on a line of their own", body + RandomBytes(4096, 7) + "\r\n", true},
      {"NUL bytes in names and values",
       WithNuls("JUNK\0NAME|1|1|\0\0value\0\r\n") + body + WithNuls("\0\0\0\r\n"), true},
      {"one line of 10 MB",
       body + "REQUEST_DESCRIPTION|1|1|" + std::string(10 * 1024 * 1024, 'x') + "\r\n", true},
      {"one line of 10 MB without any separator",
       std::string(10 * 1024 * 1024, 'y') + "\r\n" + body, true},
      {"1,000,000 lines", body + ManyLines(1000000), true},
      {"no line end after the last line", no_final_line_end, true},
      {"nothing but random bytes", RandomBytes(64 * 1024, 11), false},
      {"an empty file", "", false},
  };
}

using BadRequestFileTest = SandboxInstallTest;

TEST_F(BadRequestFileTest, RunEndsWithAWellFormedResponse) {
  for (const RequestCase& c : RequestCases()) {
    SCOPED_TRACE(c.title);
    WriteBytes(install.requests() + "/bad.in", c.content);
    const ProcessResult run = install.RunRequest("bad");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    const std::string response = install.Response("bad");
    ExpectWellFormed(response);
    if (c.answered_as_unsupported) {
      EXPECT_EQ(response, kUnsupportedAnswer);
    } else {
      EXPECT_THAT(response, HasSubstr("REQUEST_RETURN_CODE|1|1|50001\r\n"));
    }
  }
}

const std::string kMissingLoginAnswer =
    "REQUEST_RETURN_CODE|1|1|50002\r\n"
    "REQUEST_ERROR_MSG|1|1|Some or all database login information is missing.\r\n";

TEST(BadRegistryFileTest, IsReadAsMissingLoginInformation) {
  if (TestingWindowsBuild())
    GTEST_SKIP() << "the Windows build reads the machine's registry, not a file";
  BatchInstall install;
  install.CreateSandboxDesk();  // writes a good registry file, cut up below
  const std::string good = ReadFileText(install.bin() + "/Kestrelbatch.reg");
  const size_t server_value = good.find("sandbox:");
  // Without this check a missing "sandbox:" would go unnoticed: npos + 10 wraps to 9, and the case
  // below would cut the header instead of the Server value.
  ASSERT_NE(server_value, std::string::npos);
  // The cuts move forward through the good file. In the User line, + 5 keeps the opening quote and
  // the name but not the closing quote; in the Server value, + 10 keeps "sandbox:" and two more
  // characters. The last case leaves every setting intact and adds one line of 17 MiB, so only its
  // size can be the cause.
  const struct {
    std::string title;
    std::string content;
  } cases[] = {
      {"cut in the header line", good.substr(0, 20)},
      {"cut in the key line", good.substr(0, good.find("Pellanor"))},
      {"cut in the User line", good.substr(0, good.find("\"User\"") + 5)},
      {"cut inside the Server value", good.substr(0, server_value + 10)},
      {"garbage text", "this is not a registry export\r\n\"User\"=\"kestrel\"\r\n"},
      {"binary bytes", RandomBytes(8192, 3)},
      {"binary bytes after a good header",
       good.substr(0, good.find("\"User\"")) + RandomBytes(8192, 5)},
      {"larger than 16 MiB", good + std::string(17 * 1024 * 1024, ';') + "\r\n"},
  };
  install.WriteRequest("req42", EnumRequest());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    WriteBytes(install.bin() + "/Kestrelbatch.reg", c.content);
    const ProcessResult run = install.RunRequest("req42");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(install.Response("req42"), kMissingLoginAnswer);
  }
  // The untouched file still works, so the cases above failed for their content.
  WriteBytes(install.bin() + "/Kestrelbatch.reg", good);
  install.RunRequest("req42");
  EXPECT_THAT(install.Response("req42"), HasSubstr("ZEMGetEnumerations completed without error."));
}

}  // namespace
}  // namespace kestrel::e2e
