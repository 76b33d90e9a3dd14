// The request reference's samples, checked: every docs/samples/<kind>.in
// answered by the built program on a fresh sandbox desk gives the sample
// <kind>.out byte for byte, except what changes from run to run (dates, and a
// ticket id that the desk hands out).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/batch_run.h"

namespace kestrel::e2e {
namespace {

namespace fs = std::filesystem;

// The desk users' password that the ticket samples log in with.
constexpr char kSampleUserPassword[] = "demo-password";

const std::string kSamplesDir = std::string(KESTREL_SOURCE_DIR) + "/docs/samples";

std::string SamplePath(const std::string& name, const char* extension) {
  return kSamplesDir + "/" + name + extension;
}

std::vector<std::string> SampleNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kSamplesDir)) {
    if (entry.path().extension() == ".in") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Dates in the desk's form and the general-date form become "<date>"; with
// `id_from_desk`, so does the value of REQUEST_PROBLEM_ID.
std::string Masked(const std::string& response, bool id_from_desk) {
  static const std::regex kDate(
      R"(\d{4}-\d{2}-\d{2}( \d{2}:\d{2}:\d{2})?|\d{1,2}/\d{1,2}/\d{4}( \d{1,2}:\d{2}:\d{2} [AP]M)?)");
  static const std::regex kProblemId(R"((^|\n)REQUEST_PROBLEM_ID\|1\|1\|[^\r]*)");
  std::string masked = std::regex_replace(response, kDate, "<date>");
  if (id_from_desk)
    masked = std::regex_replace(masked, kProblemId, "$1REQUEST_PROBLEM_ID|1|1|<id>");
  return masked;
}

class RequestSampleTest : public ::testing::TestWithParam<std::string> {};

TEST_P(RequestSampleTest, AnswersAsTheReferenceShows) {
  const std::string& name = GetParam();
  const std::string request = ReadFileText(SamplePath(name, ".in"));
  ASSERT_TRUE(fs::exists(SamplePath(name, ".out"))) << "no sample response for " << name;
  const std::string expected = ReadFileText(SamplePath(name, ".out"));

  BatchInstall install;
  install.CreateSandboxDesk(kSampleUserPassword);
  std::ofstream(install.requests() + "/" + name + ".in", std::ios::binary) << request;
  const ProcessResult run = install.RunRequest(name);
  ASSERT_EQ(run.exit_code, 0) << run.output;

  const bool id_from_desk = request.find("REQUEST_PROBLEM_ID|") == std::string::npos;
  EXPECT_EQ(Masked(install.Response(name), id_from_desk), Masked(expected, id_from_desk));
}

INSTANTIATE_TEST_SUITE_P(Samples, RequestSampleTest, ::testing::ValuesIn(SampleNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(RequestSamplesTest, EveryRequestKindHasOne) {
  std::string requests;
  for (const std::string& name : SampleNames()) requests += ReadFileText(SamplePath(name, ".in"));
  for (const char* method : {"REQUEST_ADD", "REQUEST_UPDATE", "REQUEST_CLOSE", "REQUEST_QUERY",
                             "REQUEST_ENUM", "REQUEST_CUSTOMER_ID", "REQUEST_SYSTEM_CONFIGURATION",
                             "REQUEST_OBJECT_PATH", "REQUEST_ZEM_SCIM"}) {
    EXPECT_THAT(requests,
                ::testing::HasSubstr(std::string("REQUEST_METHOD|1|1|") + method + "\r\n"));
  }
}

}  // namespace
}  // namespace kestrel::e2e
