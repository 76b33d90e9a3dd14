// The run journal read back and summed up for a metrics exporter: records
// of every age, a torn line, odd return-code sources; the exposition text
// checked by a reader that applies the format's own rules.
#include "main/run_metrics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "files/json_reader.h"
#include "run/journal_reading.h"

namespace kestrel {
namespace {

// One sample of the text format: its metric name, labels and value.
struct Sample {
  std::string name;
  // Sorted by label name, so samples compare equal whatever order their labels had in the text.
  std::map<std::string, std::string> labels;
  double value = 0;
};

// Reads Prometheus text exposition (format 0.0.4) strictly: names and label
// names by the format's grammar, one TYPE and HELP per family before its
// samples, label values with only \\, \" and \n escapes, histogram samples
// named _bucket/_sum/_count with cumulative buckets ending at +Inf = _count,
// no sample repeated. Each fault is a test failure.
std::vector<Sample> ReadExposition(const std::string& text) {
  static const std::regex kName("[a-zA-Z_:][a-zA-Z0-9_:]*");
  static const std::regex kLabelName("[a-zA-Z_][a-zA-Z0-9_]*");
  std::vector<Sample> samples;
  // Filled as the lines are read: types and helped from the comment lines, sampled_families once a
  // family has a sample, and seen with each name and label set. Because they reflect only what
  // came earlier, they can check order as well as presence.
  std::map<std::string, std::string> types;
  std::set<std::string> helped, sampled_families, seen;
  EXPECT_TRUE(!text.empty() && text.back() == '\n') << "the text ends in a line feed";
  std::istringstream lines(text);
  // Maps a sample name to the family that declares it. kestrelbatch_run_duration_seconds_count
  // belongs to kestrelbatch_run_duration_seconds, since that was declared a histogram; a counter
  // whose own name ends in _count keeps its full name.
  const auto family_of = [&](const std::string& name) {
    for (const char* suffix : {"_bucket", "_sum", "_count"}) {
      const std::string s = suffix;
      if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0) {
        const std::string base = name.substr(0, name.size() - s.size());
        // The count comes first because operator[] would add an empty type for an unknown name,
        // and the later checks would take that as declared.
        if (types.count(base) && types[base] == "histogram") return base;
      }
    }
    return name;
  };
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("# HELP ", 0) == 0 || line.rfind("# TYPE ", 0) == 0) {
      // Both prefixes are seven characters long, so one offset serves HELP and TYPE.
      std::istringstream words(line.substr(7));
      std::string name, rest;
      words >> name;
      std::getline(words, rest);
      EXPECT_TRUE(std::regex_match(name, kName)) << line;
      EXPECT_FALSE(sampled_families.count(name)) << "HELP/TYPE after samples: " << line;
      // The character after "# " tells HELP from TYPE.
      if (line[2] == 'H') {
        EXPECT_TRUE(helped.insert(name).second) << "second HELP: " << line;
        for (size_t i = 0; i < rest.size(); ++i) {
          if (rest[i] == '\\') {
            // Stepping over the escaped character keeps a double backslash from being read as two
            // escapes. After a backslash at the very end the index reaches the string's null
            // terminator, and the check fails.
            EXPECT_TRUE(rest[++i] == '\\' || rest[i] == 'n') << line;
          }
        }
      } else {
        const std::string type = rest.substr(rest.find_first_not_of(' '));
        EXPECT_TRUE(type == "counter" || type == "gauge" || type == "histogram" ||
                    type == "summary" || type == "untyped")
            << line;
        EXPECT_TRUE(types.emplace(name, type).second) << "second TYPE: " << line;
      }
      continue;
    }
    // The format itself allows free comments; this reader is stricter and accepts none.
    EXPECT_NE(line.rfind("#", 0), 0u) << "unknown comment form: " << line;
    Sample sample;
    // The name ends at the brace when there are labels and at the blank when there are none.
    size_t at = line.find_first_of("{ ");
    sample.name = line.substr(0, at);
    EXPECT_TRUE(std::regex_match(sample.name, kName)) << line;
    if (at != std::string::npos && line[at] == '{') {
      ++at;
      // At the top of each round the position stands on a label name or on the closing brace.
      while (line[at] != '}') {
        const size_t equals = line.find('=', at);
        const std::string label = line.substr(at, equals - at);
        EXPECT_TRUE(std::regex_match(label, kLabelName)) << line;
        EXPECT_EQ(line[equals + 1], '"') << line;
        std::string value;
        // Ends at the first quote that is not escaped. For \" the branch below moves onto the
        // quote and adds it to the value, so the loop goes on past it.
        for (at = equals + 2; at < line.size() && line[at] != '"'; ++at) {
          if (line[at] == '\\') {
            ++at;
            if (line[at] == 'n') {
              value += '\n';
            } else {
              EXPECT_TRUE(line[at] == '\\' || line[at] == '"') << "bad escape: " << line;
              value += line[at];
            }
          } else {
            value += line[at];
          }
        }
        EXPECT_LT(at, line.size()) << "unterminated label value: " << line;
        EXPECT_TRUE(sample.labels.emplace(label, value).second) << line;
        ++at;
        if (line[at] == ',') ++at;
      }
      ++at;
    }
    EXPECT_EQ(line[at], ' ') << line;
    const std::string value = line.substr(at + 1);
    size_t used = 0;
    // stod tells how much it consumed, so anything left after the number shows up in the next
    // check.
    sample.value = std::stod(value, &used);
    EXPECT_EQ(used, value.size()) << "a value with a trailing part (timestamps are not written): "
                                  << line;
    const std::string family = family_of(sample.name);
    EXPECT_TRUE(types.count(family) && helped.count(family)) << "no TYPE/HELP before " << line;
    sampled_families.insert(family);
    // Labels come from the sorted map, so the same series written with its labels in another order
    // gives the same key and counts as repeated.
    std::string key = sample.name;
    for (const auto& [k, v] : sample.labels) key += "\x1f" + k + "=" + v;
    EXPECT_TRUE(seen.insert(key).second) << "repeated sample: " << line;
    samples.push_back(std::move(sample));
  }
  // Histograms: cumulative buckets, +Inf equal to _count.
  for (const auto& [name, type] : types) {
    if (type != "histogram") continue;
    // The two start values differ on purpose: a histogram that has neither a +Inf bucket nor a
    // _count compares -1 with -2 and fails.
    double previous = 0, infinite = -1, count = -2;
    // Samples are still in the order of the text, so this also requires buckets to be written from
    // the smallest bound up. One running value serves the whole family, which suits histograms
    // that have no label besides le.
    for (const Sample& s : samples) {
      if (s.name == name + "_bucket") {
        EXPECT_GE(s.value, previous) << name << " le=" << s.labels.at("le");
        previous = s.value;
        if (s.labels.at("le") == "+Inf") infinite = s.value;
      } else if (s.name == name + "_count") {
        count = s.value;
      }
    }
    EXPECT_EQ(infinite, count) << name;
  }
  return samples;
}

// The label set must match in full; a sample with one more label than asked for is not found. The
// -1 returned after a failure cannot be mistaken for a count.
double ValueOf(const std::vector<Sample>& samples, const std::string& name,
               const std::map<std::string, std::string>& labels = {}) {
  for (const Sample& s : samples) {
    if (s.name == name && s.labels == labels) return s.value;
  }
  ADD_FAILURE() << "no sample " << name;
  return -1;
}

TEST(RunMetricsTest, AJournalOfEveryAgeGivesWellFormedCounts) {
  // Adjacent literals are joined, so this is six lines, of which four can be read.
  const std::vector<std::string> journal = {
      // Written before "failed" and "time_unix_ms" were kept: the rule of a
      // failed run applied to what it holds, the time read from "time".
      R"({"time":"2026-12-17T13:42:05.123+01:00","connection_opened":true,"response_written":true,)"
      R"("return_codes":[{"code":"0","message":null,"source":null}],"duration_ms":40})",
      R"({"time":"2026-12-17T13:43:00.000+01:00","connection_opened":false,"response_written":true,)"
      R"("return_codes":[],"duration_ms":15200})",
      // Torn by a full disk.
      R"({"time":"2026-12-17T13:44:00.000+01:00","connection_o)",
      // Newer records: "failed" decides, whatever else they hold.
      R"({"time":"2026-12-17T14:00:00.000+01:00","time_unix_ms":1797512400000,"failed":false,)"
      R"("return_codes":[{"code":"0","source":null}],"duration_ms":120})",
      R"({"time":"2026-12-17T14:01:00.000+01:00","time_unix_ms":1797512460000,"failed":true,)"
      R"("return_codes":[{"code":"-2147217900","source":"Microsoft OLE DB \"Provider\"\\ for)"
      R"(\nSQL Server"}],"duration_ms":2600})",
      R"(not json at all)",
  };
  RunMetrics metrics;
  uint64_t unreadable = 0;
  for (const std::string& line : journal) {
    // A line that cannot be read gives no entry, and the caller counts it. RunMetrics learns of
    // such lines only through NoteUnreadableLines.
    if (const std::optional<JournalEntry> entry = ReadJournalLine(line)) {
      metrics.Add(*entry);
    } else {
      ++unreadable;
    }
  }
  metrics.NoteUnreadableLines(unreadable);

  const std::vector<Sample> samples = ReadExposition(metrics.Text());
  // The first and fourth records succeeded. The second failed because its connection was not
  // opened, the fifth because it says so.
  EXPECT_EQ(ValueOf(samples, "kestrelbatch_runs_total", {{"outcome", "succeeded"}}), 2);
  EXPECT_EQ(ValueOf(samples, "kestrelbatch_runs_total", {{"outcome", "failed"}}), 2);
  // A null source becomes an empty label, so the old and the new record with code 0 fall into one
  // series.
  EXPECT_EQ(ValueOf(samples, "kestrelbatch_return_codes_total", {{"code", "0"}, {"source", ""}}),
            2);
  // The quotes, backslash and line feed pass through JSON escapes, then those of the text format,
  // and must come back as they were.
  EXPECT_EQ(ValueOf(samples, "kestrelbatch_return_codes_total",
                    {{"code", "-2147217900"},
                     {"source", "Microsoft OLE DB \"Provider\"\\ for\nSQL Server"}}),
            1);
  // The time of the fourth record. The fifth is a minute later but failed, so it must not move
  // this value.
  EXPECT_EQ(ValueOf(samples, "kestrelbatch_last_success_timestamp_seconds"), 1797512400.0);
  EXPECT_EQ(ValueOf(samples, "kestrelbatch_run_duration_seconds_count"), 4);
  // In seconds the runs took 0.04, 15.2, 0.12 and 2.6. Buckets are cumulative: up to 0.05 there is
  // one, up to 5 three, up to 30 four, and the sum is 17.96.
  EXPECT_EQ(ValueOf(samples, "kestrelbatch_run_duration_seconds_bucket", {{"le", "0.05"}}), 1);
  EXPECT_EQ(ValueOf(samples, "kestrelbatch_run_duration_seconds_bucket", {{"le", "5"}}), 3);
  EXPECT_EQ(ValueOf(samples, "kestrelbatch_run_duration_seconds_bucket", {{"le", "30"}}), 4);
  EXPECT_DOUBLE_EQ(ValueOf(samples, "kestrelbatch_run_duration_seconds_sum"), 17.96);
  EXPECT_EQ(ValueOf(samples, "kestrelbatch_journal_unreadable_lines_total"), 2);
}

// An old record's local time with its offset and a new record's epoch
// milliseconds name the same moment.
TEST(RunMetricsTest, OlderRecordsTimeIsReadAsUtc) {
  const std::optional<JournalEntry> older =
      ReadJournalLine(R"({"time":"2026-12-17T13:42:05.123+01:00","connection_opened":true,)"
                      R"("response_written":true,"return_codes":[{"code":"50001"}]})");
  ASSERT_TRUE(older);
  EXPECT_EQ(older->time_unix_ms, 1797511325123);  // 12:42:05.123 UTC
  // This record has no "failed" member. Its connection opened and its response was written, so the
  // code 50001, not being 0, is what makes it a failed run.
  EXPECT_TRUE(older->failed);
  const std::optional<JournalEntry> west =
      ReadJournalLine(R"({"time":"1970-01-01T00:00:00.000-05:30","failed":false})");
  ASSERT_TRUE(west);
  // Midnight at five and a half hours west of UTC is 05:30 UTC, so the offset is added, its
  // minutes with the same sign as its hours: 19800 seconds.
  EXPECT_EQ(west->time_unix_ms, (5 * 3600 + 30 * 60) * 1000);
}

TEST(RunMetricsTest, NoRunsIsStillWellFormed) {
  const std::vector<Sample> samples = ReadExposition(RunMetrics().Text());
  // The sample must be present with 0, not left out, as ValueOf reports a missing one as a
  // failure.
  EXPECT_EQ(ValueOf(samples, "kestrelbatch_runs_total", {{"outcome", "failed"}}), 0);
  EXPECT_EQ(ValueOf(samples, "kestrelbatch_run_duration_seconds_count"), 0);
}

// Seconds are the journal's milliseconds written exactly: a sum of many
// runs carries no binary fraction's error.
TEST(RunMetricsTest, SecondsAreExactDecimals) {
  RunMetrics metrics;
  // The sum is 1531 ms, written 1.531; adding 0.1 and 0.2 as doubles would already miss 0.3. The 1
  // ms run alone falls under 0.05, and the four fall under 2.5.
  for (const int64_t ms : {100, 200, 1, 1230}) {
    JournalEntry entry;
    // The seven milliseconds must be written as .007, with their leading zeros.
    entry.time_unix_ms = 1797512400007;
    entry.duration_ms = ms;
    metrics.Add(entry);
  }
  const std::string text = metrics.Text();
  // The text is searched directly, since parsing to a double could hide a rounding error. The line
  // feeds on both sides tie the match to a whole line, so extra digits would fail it.
  EXPECT_THAT(text, ::testing::HasSubstr("\nkestrelbatch_run_duration_seconds_sum 1.531\n"));
  EXPECT_THAT(
      text, ::testing::HasSubstr("\nkestrelbatch_last_success_timestamp_seconds 1797512400.007\n"));
  EXPECT_THAT(text, ::testing::HasSubstr("_bucket{le=\"0.05\"} 1\n"));
  EXPECT_THAT(text, ::testing::HasSubstr("_bucket{le=\"2.5\"} 4\n"));
}

TEST(JsonReaderTest, ReadsJsonAndRefusesWhatIsNot) {
  const std::optional<JsonValue> value =
      ReadJson(R"( {"a":[1,-2.5e1,true,null],"b":"x\u00e9\ud83d\ude00\"\n","a2":{}} )");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->Member("a")->Items()->size(), 4u);
  EXPECT_EQ(value->Member("a")->Items()->at(1).Integer(), -25);
  EXPECT_EQ(*value->Member("b")->Text(), "x\xC3\xA9\xF0\x9F\x98\x80\"\n");
  // Near misses, each with one thing wrong, such as a leading zero, a raw tab inside a string,
  // text after the value, an unknown escape or a number that ends in its point.
  for (const char* refused :
       {"", "{", "{\"a\":}", "[1,]", "01", "\"a\tb\"", "{} x", "tru", "\"\\x\"", "1.", "-"}) {
    EXPECT_FALSE(ReadJson(refused)) << refused;
  }
  // The brackets match, so this is valid JSON; it is refused for its nesting of 100 levels.
  EXPECT_FALSE(ReadJson(std::string(100, '[') + std::string(100, ']')));  // too deep
}

// A number reads as the double nearest its decimal, or as NaN when more
// digits or a larger exponent than that takes: the text around it still reads.
TEST(JsonReaderTest, NumbersReadExactlyOrAsNaN) {
  const std::pair<const char*, double> exact[] = {
      {"0", 0.0},
      {"-0", -0.0},
      {"1797512400000", 1797512400000.0},
      {"1.000", 1.0},
      {"12.50e1", 125},
      {"0.05e2", 5},
      {"0.1", 0.1},
      {"-2.5E-3", -0.0025},
      {"1e30", 1e30},
      {"0e999", 0},
      {"9007199254740991", 9007199254740991.0},
  };
  for (const auto& [text, number] : exact) {
    const std::optional<JsonValue> value = ReadJson(text);
    ASSERT_TRUE(value) << text;
    // std::get throws if the reader produced anything but a number.
    EXPECT_EQ(std::get<double>(value->value), number) << text;
  }
  // The first is 2^53 + 1, which no double can hold, and the next two lie outside the range of a
  // double. Each becomes NaN without spoiling the array, so the 7 after them is still read.
  const std::optional<JsonValue> items = ReadJson("[9007199254740993, 1e-400, 1e400, 7]");
  ASSERT_TRUE(items);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(std::isnan(std::get<double>(items->Items()->at(i).value)));
  EXPECT_EQ(items->Items()->at(3).Integer(), 7);

  // Integer gives a value for whole numbers up to 9e15 in size, whichever way they are written, so
  // 1e3 is 1000. One more than 9e15 gives nothing, as do a fraction and 1e22.
  const std::pair<const char*, std::optional<int64_t>> integers[] = {
      {"-0", 0},
      {"1e3", 1000},
      {"1.5", std::nullopt},
      {"9e15", 9e15},
      {"-9e15", -9e15},
      {"9.000000000000001e15", std::nullopt},
      {"1e22", std::nullopt},
  };
  for (const auto& [text, integer] : integers)
    EXPECT_EQ(ReadJson(text)->Integer(), integer) << text;
}

}  // namespace
}  // namespace kestrel
