// --show and --export: the report as UTF-8 text, and the history as CSV and
// JSON, on standard output and nothing else, with no file changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "control/failure_exits.h"
#include "control/run_sequence.h"
#include "control/show_report.h"
#include "history/calendar.h"
#include "history/day_series.h"
#include "history/journal.h"
#include "platform/code_page.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "support/log_lines.h"
#include "support/page_tables.h"
#include "support/record_bytes.h"
#include "support/series_days.h"
#include "support/test_support.h"

namespace vantomir::testing {
namespace {

// Every file of the current directory with its bytes.
std::map<std::string, std::string> Snapshot() {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    files[entry.path().filename().string()] = ReadFile(entry.path().filename().string());
  }
  return files;
}

// Passes every call on, and notes each one that could change a file and
// whether the directory lock was taken.
class WatchingFileSystem : public FaultInjectingFileSystem {
 public:
  WatchingFileSystem() : FaultInjectingFileSystem(HostFileSystem()) {}
  FileHandle Create(const std::string& name) override {
    changes.push_back("create " + name);
    return FaultInjectingFileSystem::Create(name);
  }
  FileHandle CreateExclusive(const std::string& name) override {
    changes.push_back("create " + name);
    return FaultInjectingFileSystem::CreateExclusive(name);
  }
  FileHandle OpenAppend(const std::string& name) override {
    changes.push_back("append " + name);
    return FaultInjectingFileSystem::OpenAppend(name);
  }
  void Write(FileHandle file, const char* data, std::size_t n) override {
    changes.push_back("write");
    FaultInjectingFileSystem::Write(file, data, n);
  }
  void Remove(const std::string& name) override {
    changes.push_back("remove " + name);
    FaultInjectingFileSystem::Remove(name);
  }
  void Truncate(const std::string& name, std::uint64_t size) override {
    changes.push_back("truncate " + name);
    FaultInjectingFileSystem::Truncate(name, size);
  }
  void Rename(const std::string& from, const std::string& to) override {
    changes.push_back("rename " + from);
    FaultInjectingFileSystem::Rename(from, to);
  }
  void LockDirectory() override {
    locked = true;
    FaultInjectingFileSystem::LockDirectory();
  }

  std::vector<std::string> changes;
  bool locked = false;
};

// A screen that counts what would colour or clear a terminal.
class CountingConsole : public RecordingConsole {
 public:
  void SetColours(int, int) override { ++styled; }
  void SetBorder(int) override { ++styled; }
  void Clear() override { ++styled; }
  int styled = 0;
};

// --show

std::string Golden(const std::string& name) { return std::string(VANTOMIR_TEST_DATA) + "/golden/" + name; }

TEST(Show, WritesTheReportAsUtf8WithLfLineEnds) {
  ScopedTempDir dir;
  WriteFile("KELDO.RPT", ReadFile(Golden("daily/ALL_NOTOTALS.RPT")));
  const ProgramResult shown = RunVantomir(dir.path(), {"--show"});
  EXPECT_EQ(shown.status, 0);
  // Converted by iconv -f CP437 -t UTF-8, CR LF to LF, and the bytes 01, 1A
  // and 7F, which iconv keeps as controls, to their glyphs ☺ → ⌂.
  EXPECT_EQ(shown.output, ReadFile(Golden("daily/ALL_NOTOTALS.utf8")));
  EXPECT_EQ(shown.errors, "");
}

struct ShownCase {
  const char* name;
  std::string report;
  std::string shown;
};

class ShownBytes : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownBytes, AreGlyphsAndOnlyCrLfEndsALine) {
  ScopedTempDir dir;
  WriteFile("KELDO.RPT", GetParam().report);
  RecordingConsole screen;
  EXPECT_EQ(RunProgram(HostFileSystem(), screen, {"--show"}), kExitNormal);
  EXPECT_EQ(screen.text(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Reports, ShownBytes,
                         ::testing::Values(ShownCase{"Empty", "", ""}, ShownCase{"BlankLine", "\r\n", "\n"},
                                           ShownCase{"LoneCrAndLf", "A\rB\nC\r\n", "A\u266aB\u25d9C\n"},
                                           ShownCase{"CrBeforeCrLf", "\r\r\n", "\u266a\n"},
                                           ShownCase{"LastLineUnended", "one\r\ntwo", "one\ntwo"},
                                           ShownCase{"EscapeNulAndFF", std::string("\x1b[2J\0\xff", 6),
                                                     "\u2190[2J \u00a0"}),
                         [](const ::testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

TEST(Show, WithoutAReportExitsTwoWithOneLineOnStandardError) {
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", Day("12/14/1994", {Echo("FIDONEWS", 1, 0)}));
  const ProgramResult shown = RunVantomir(dir.path(), {"--show"});
  EXPECT_EQ(shown.status, 2);
  EXPECT_EQ(shown.output, "");
  EXPECT_EQ(shown.errors, "Can't find KELDO.RPT in the current directory.\n");
  EXPECT_EQ(Snapshot().size(), 1u);
}

TEST(Show, IgnoresEveryOtherArgumentAndChangesNoFile) {
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", "a log that no one reads\r\n");
  WriteFile("KELDO.RPT", "\xc9\xcd\xbb\r\n");
  WatchingFileSystem fs;
  CountingConsole screen;
  EXPECT_EQ(RunProgram(fs, screen, {"?", "--version", "--show", "--export=json", "echo"}), kExitNormal);
  EXPECT_EQ(screen.text(), "\u2554\u2550\u2557\n");
  EXPECT_EQ(screen.alerts(), "");
  EXPECT_EQ(screen.styled, 0);
  EXPECT_EQ(fs.names(), std::vector<std::string>{"open KELDO.RPT"});
  EXPECT_TRUE(fs.changes.empty());
  EXPECT_FALSE(fs.locked);
}

// A day of the Russian nets, its texts in code page 866: with
// --charset=cp866 the run shows its END line and --show its echo tag in that
// code page, and the report's frames
// as in code page 437, while KELDO.RPT and the history keep the log's bytes.
TEST(Show, Cp866LogTextsInTheirCodePage) {
  ScopedTempDir dir;
  const std::string tag = "RU.\x94\x88\x84\x8E\x8D\x85\x92";  // RU.ФИДОНЕТ
  // The END line's first 24 characters are kept, so the words go where the time stands.
  const std::string end = "END 12/14/1994 \x92\xAE\xE1\xE1 \xAE\xAA";  // Тосс ок
  WriteFile("KELDO.LOG", DosLines({BeginLine("12/14/1994"), Echo(tag, 3, 1), Echo("FIDONEWS", 2, 0), end}));
  RecordingConsole plain;
  ASSERT_EQ(RunProgram(HostFileSystem(), plain, {"ECHO", "NOTOTALS"}), kExitNormal);
  const std::map<std::string, std::string> files = Snapshot();
  for (const auto& [name, bytes] : files) {
    if (name != "KELDO.LOG") std::filesystem::remove(name);
  }
  RecordingConsole run;
  ASSERT_EQ(RunProgram(HostFileSystem(), run, {"ECHO", "--charset=CP866", "NOTOTALS"}), kExitNormal);
  EXPECT_NE(run.text().find("END 12/14/1994 Тосс ок\n"), std::string::npos) << run.text();
  // The report and the history are the same bytes as in code page 437.
  EXPECT_EQ(Snapshot(), files);
  EXPECT_NE(ReadFile("KELDO.RPT").find(tag), std::string::npos);

  RecordingConsole cp866;
  RecordingConsole cp437;
  EXPECT_EQ(RunProgram(HostFileSystem(), cp866, {"--show", "--charset=cp866"}), kExitNormal);
  EXPECT_EQ(RunProgram(HostFileSystem(), cp437, {"--show"}), kExitNormal);
  // The same text but for the log's own: every frame, figure and heading alike.
  std::string expected = cp437.text();
  for (const auto& [in437, in866] :
       {std::pair<std::string, std::string>{"RU.öêäÄìàÆ", "RU.ФИДОНЕТ"}, {"Æ«ßß «¬", "Тосс ок"}}) {
    ASSERT_NE(expected.find(in437), std::string::npos) << expected;
    for (std::size_t at; (at = expected.find(in437)) != std::string::npos;) expected.replace(at, in437.size(), in866);
  }
  EXPECT_EQ(cp866.text(), expected);
  EXPECT_NE(cp866.text().find("╔═"), std::string::npos);
}

// --export

constexpr float kFirst = 713;  // 14 December 1994

// The hash the series' last block holds: the history files as its merge left
// them, here as they stand, so that the block counts as committed.
Hash128 CurrentHistoryHash() {
  HistoryFiles files;
  PerTable<bool> present;
  for (Table t : kTables) {
    present[t] = FileExists(kLayouts[t]->historyName);
    if (present[t]) files[t] = ReadFile(kLayouts[t]->historyName);
  }
  return HistoryHash(files, present);
}

// A history made by hand: rows out of key order, a tag with a quote, a
// comma, a control byte and a backslash, a code page 437 letter, a first
// day after the last day (a span below one day counts as one), a double
// that no single holds, and a day series of two days, 713 and 715.
void WriteHandMadeHistory() {
  WriteFile("ESTATS.DAT", HeaderRecord(12, 14, 1994) + EchoKept("ZETA", 12, 3, 713) +
                              EchoKept("Q\"U,O\x01TE\\", 0.1f, 0, 714) + EchoKept("\x8eKO", 7, 1, 716));
  WriteFile("TINSTATS.DAT", InKept("2:250/1", 16777217.0, 0.1, 2, 713));
  WriteFile("TONSTATS.DAT", OutKept("2:250/2", 5000, 713) + OutKept("2:250/10", 100000, 713));
  SeriesDay first;
  first.dayNumber = kFirst;
  first.rows[Table::kEcho] = EchoDay("ZETA", 12, 3);
  first.rows[Table::kOutbound] = OutDay("2:250/2", 5000);
  SeriesDay last;
  last.dayNumber = kFirst + 2;
  last.rows[Table::kEcho] = EchoDay("\x8eKO", 7, 1);
  last.rows[Table::kInbound] = InDay("2:250/1", 16777217.0, 0.1, 2);
  last.historyHash = CurrentHistoryHash();
  WriteFile("VANTOMIR.DAY", EncodeSeriesDay(first) + EncodeSeriesDay(last));
}

// Worked out by hand. Today is the series' last day, 715: 3 reporting days.
// Averages as the "TO DATE" boxes take them, in single precision: 12 / 3;
// 0.1f over the 2 days from 714; 7 over 1 day (716 is after today); the
// inbound bytes as a single (16777216) / 3 = 5592405.5; 100000 / 3 =
// 33333.332; 5000 / 3 = 1666.6666.
const std::string kHandMadeCsv =
    "firstReportingDay,firstReportingDayNumber,lastDay,lastDayNumber,reportingDays\n"
    "1994-12-14,713,1994-12-16,715,3\n"
    "\n"
    "tag,received,sent,firstDay,receivedPerDay\n"
    "\"Q\"\"U,O\u263aTE\\\",0.1,0,1994-12-15,0.05\n"
    "ZETA,12,3,1994-12-14,4\n"
    "\u00c4KO,7,1,1994-12-17,7\n"
    "\n"
    "node,packetBytes,archiveBytes,dupes,firstDay,packetBytesPerDay\n"
    "2:250/1,16777217,0.1,2,1994-12-14,5592405.5\n"
    "\n"
    "node,packetBytes,firstDay,packetBytesPerDay\n"
    "2:250/10,100000,1994-12-14,33333.332\n"
    "2:250/2,5000,1994-12-14,1666.6666\n"
    "\n"
    "date,dayNumber,echoIn,echoOut,packetBytesIn,archiveBytesIn,bytesOut,dupes,missing\n"
    "1994-12-14,713,12,3,0,0,5000,0,false\n"
    "1994-12-16,715,7,1,16777217,0.1,0,2,false\n"
    "\n"
    "date,dayNumber,tag,received,sent\n"
    "1994-12-14,713,ZETA,12,3\n"
    "1994-12-16,715,\u00c4KO,7,1\n"
    "\n"
    "date,dayNumber,node,packetBytes,archiveBytes,dupes\n"
    "1994-12-16,715,2:250/1,16777217,0.1,2\n"
    "\n"
    "date,dayNumber,node,packetBytes\n"
    "1994-12-14,713,2:250/2,5000\n";

const std::string kHandMadeJson = R"({
  "firstReportingDay": "1994-12-14",
  "firstReportingDayNumber": 713,
  "lastDay": "1994-12-16",
  "lastDayNumber": 715,
  "reportingDays": 3,
  "echo": [
    {"tag": "Q\"U,O☺TE\\", "received": 0.1, "sent": 0, "firstDay": "1994-12-15", "receivedPerDay": 0.05},
    {"tag": "ZETA", "received": 12, "sent": 3, "firstDay": "1994-12-14", "receivedPerDay": 4},
    {"tag": "ÄKO", "received": 7, "sent": 1, "firstDay": "1994-12-17", "receivedPerDay": 7}
  ],
  "inbound": [
    {"node": "2:250/1", "packetBytes": 16777217, "archiveBytes": 0.1, "dupes": 2, "firstDay": "1994-12-14", "packetBytesPerDay": 5592405.5}
  ],
  "outbound": [
    {"node": "2:250/10", "packetBytes": 100000, "firstDay": "1994-12-14", "packetBytesPerDay": 33333.332},
    {"node": "2:250/2", "packetBytes": 5000, "firstDay": "1994-12-14", "packetBytesPerDay": 1666.6666}
  ],
  "series": [
    {
      "date": "1994-12-14",
      "dayNumber": 713,
      "totals": {"echoIn": 12, "echoOut": 3, "packetBytesIn": 0, "archiveBytesIn": 0, "bytesOut": 5000, "dupes": 0},
      "echo": [
        {"tag": "ZETA", "received": 12, "sent": 3}
      ],
      "inbound": [],
      "outbound": [
        {"node": "2:250/2", "packetBytes": 5000}
      ]
    },
    {
      "date": "1994-12-16",
      "dayNumber": 715,
      "totals": {"echoIn": 7, "echoOut": 1, "packetBytesIn": 16777217, "archiveBytesIn": 0.1, "bytesOut": 0, "dupes": 2},
      "echo": [
        {"tag": "ÄKO", "received": 7, "sent": 1}
      ],
      "inbound": [
        {"node": "2:250/1", "packetBytes": 16777217, "archiveBytes": 0.1, "dupes": 2}
      ],
      "outbound": []
    }
  ]
}
)";

// Runs `read`, which leaves what it parsed in d, with python3 and returns
// what `expression` of d prints, or the complaint.
std::string PythonPrints(const std::string& read, const std::string& expression) {
  WriteFile("read.py", read + "import sys\nsys.stdout.buffer.write(repr(" + expression + ").encode('utf-8'))\n");
  FILE* pipe = ::popen("python3 read.py 2>&1", "r");
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// Reads `json` with Python's json module, which rejects NaN and Infinity
// here, and returns what `expression` (of the parsed value d) prints, or
// the parser's complaint.
std::string PythonReads(const std::string& json, const std::string& expression) {
  WriteFile("export.json", json);
  return PythonPrints(
      "import json, sys\n"
      "def constant(c): sys.exit('not JSON: ' + c)\n"
      "with open('export.json', encoding='utf-8') as f: d = json.load(f, parse_constant=constant)\n",
      expression);
}

// Reads `csv` with Python's csv module: d is its tables, those between
// empty lines, each a list of rows by the names of its header line.
std::string PythonReadsCsv(const std::string& csv, const std::string& expression) {
  WriteFile("export.csv", csv);
  return PythonPrints(
      "import csv, io\n"
      "with open('export.csv', encoding='utf-8', newline='') as f: text = f.read()\n"
      "d = [list(csv.DictReader(io.StringIO(t, newline=''))) for t in text.split('\\n\\n')]\n",
      expression);
}

bool HavePython() { return std::system("python3 -c '' >/dev/null 2>&1") == 0; }

TEST(Export, CsvOfAHandMadeHistory) {
  ScopedTempDir dir;
  WriteHandMadeHistory();
  const ProgramResult exported = RunVantomir(dir.path(), {"--export=csv"});
  EXPECT_EQ(exported.status, 0);
  EXPECT_EQ(exported.output, kHandMadeCsv);
  EXPECT_EQ(exported.errors, "");
}

// Texts a spreadsheet would take for formulas get an apostrophe in front in
// CSV, inside the quotes where the text needs them; JSON keeps them as they are.
TEST(Export, CsvTextsThatLookLikeFormulasGetAnApostrophe) {
  ScopedTempDir dir;
  const struct {
    std::string tag;
    std::string cell;
  } cases[] = {
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"+SUM(A1:A9)", "'+SUM(A1:A9)"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"-X", "'-X"},
      {"=A,B", "\"'=A,B\""},
      {"A=B", "A=B"},
      // Control bytes of a key come out as their code page 437 glyphs.
      {"\tTAB", "\u25cbTAB"},
  };
  std::string estats = HeaderRecord(12, 14, 1994);
  for (const auto& c : cases) estats += EchoKept(c.tag, 1, 0, 713);
  WriteFile("ESTATS.DAT", estats);
  const ProgramResult csv = RunVantomir(dir.path(), {"--export=csv"});
  const ProgramResult json = RunVantomir(dir.path(), {"--export=json"});
  ASSERT_EQ(csv.status, 0) << csv.errors;
  for (const auto& c : cases) {
    EXPECT_NE(csv.output.find("\n" + c.cell + ",1,0,1994-12-14,"), std::string::npos) << c.cell;
    std::string quoted;
    for (char ch : c.tag)
      quoted += ch == '"' ? std::string("\\\"") : ch == '\t' ? std::string("\u25cb") : std::string(1, ch);
    EXPECT_NE(json.output.find("{\"tag\": \"" + quoted + "\", "), std::string::npos) << quoted;
  }
}

TEST(Export, JsonOfAHandMadeHistoryReadsBackThroughARealParser) {
  ScopedTempDir dir;
  WriteHandMadeHistory();
  const ProgramResult exported = RunVantomir(dir.path(), {"--export=json"});
  EXPECT_EQ(exported.status, 0);
  EXPECT_EQ(exported.output, kHandMadeJson);
  EXPECT_EQ(exported.errors, "");
  if (!HavePython()) GTEST_SKIP() << "python3 is missing";
  EXPECT_EQ(PythonReads(exported.output,
                        "[d['echo'][0]['tag'], d['echo'][2]['tag'], d['inbound'][0]['packetBytes'], "
                        "d['series'][1]['totals']['archiveBytesIn'], d['reportingDays'], len(d['series'])]"),
            "['Q\"U,O\u263aTE\\\\', '\u00c4KO', 16777217, 0.1, 3, 2]");
}

struct SeriesCase {
  const char* name;
  bool write;
  bool damage;
  std::string alert;
  std::string json;  // what follows the echo rows
  std::string csv;   // the series' tables, headers only
};

class ExportSeries : public ::testing::TestWithParam<SeriesCase> {};

// Without a series there is no last day, so no reporting days and no averages.
TEST_P(ExportSeries, WithoutASoundSeriesTheRestIsExported) {
  const SeriesCase& c = GetParam();
  ScopedTempDir dir;
  WriteFile("ESTATS.DAT", HeaderRecord(12, 14, 1994) + EchoKept("ZETA", 12, 3, 713));
  if (c.write) {
    SeriesDay day;
    day.dayNumber = kFirst;
    std::string series = EncodeSeriesDay(day);
    // In the head: neither the day nor its number is known.
    if (c.damage) series[2] = static_cast<char>(series[2] ^ 1);
    WriteFile("VANTOMIR.DAY", series);
  }
  const std::string head = R"({
  "firstReportingDay": "1994-12-14",
  "firstReportingDayNumber": 713,
  "lastDay": null,
  "lastDayNumber": null,
  "reportingDays": null,
  "echo": [
    {"tag": "ZETA", "received": 12, "sent": 3, "firstDay": "1994-12-14", "receivedPerDay": null}
  ],
  "inbound": [],
  "outbound": [],
)";
  const ProgramResult json = RunVantomir(dir.path(), {"--export=json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.output, head + c.json);
  EXPECT_EQ(json.errors, c.alert);

  const ProgramResult csv = RunVantomir(dir.path(), {"--export=csv"});
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(csv.output,
            "firstReportingDay,firstReportingDayNumber,lastDay,lastDayNumber,reportingDays\n"
            "1994-12-14,713,,,\n"
            "\n"
            "tag,received,sent,firstDay,receivedPerDay\n"
            "ZETA,12,3,1994-12-14,\n"
            "\n"
            "node,packetBytes,archiveBytes,dupes,firstDay,packetBytesPerDay\n"
            "\n"
            "node,packetBytes,firstDay,packetBytesPerDay\n"
            "\n" +
                c.csv);
  EXPECT_EQ(csv.errors, c.alert);

  if (!HavePython()) GTEST_SKIP() << "python3 is missing";
  EXPECT_EQ(PythonReads(json.output, "[d['reportingDays'], d['echo'][0]['receivedPerDay'], d['outbound']]"),
            "[None, None, []]");
}

const std::string kDaysHeader = "date,dayNumber,echoIn,echoOut,packetBytesIn,archiveBytesIn,bytesOut,dupes,missing\n";
const std::string kRowTables =
    "\n"
    "date,dayNumber,tag,received,sent\n"
    "\n"
    "date,dayNumber,node,packetBytes,archiveBytes,dupes\n"
    "\n"
    "date,dayNumber,node,packetBytes\n";

INSTANTIATE_TEST_SUITE_P(
    Series, ExportSeries,
    ::testing::Values(SeriesCase{"Missing", false, false, "", "  \"series\": []\n}\n", kDaysHeader + kRowTables},
                      SeriesCase{"Damaged", true, true, "VANTOMIR.DAY is damaged: none of its days can be read\n",
                                 "  \"series\": [\n    {\n      \"date\": null,\n      \"dayNumber\": null,\n"
                                 "      \"missing\": true\n    }\n  ]\n}\n",
                                 kDaysHeader + ",,,,,,,,true\n" + kRowTables}),
    [](const ::testing::TestParamInfo<SeriesCase>& info) { return std::string(info.param.name); });

// The hand-made history with two days lost between its two: one whose head
// is sound, and so its date and number, and one whose head is not.
void WriteHandMadeHistoryWithLostDays() {
  WriteHandMadeHistory();
  const std::string series = ReadFile("VANTOMIR.DAY");
  const std::size_t second = testing::ReadSeriesFile(SeriesCommit{series.size()}).sound.front().end;
  SeriesDay lost;
  lost.dayNumber = kFirst + 1;
  lost.rows[Table::kEcho] = EchoDay("LOST", 1, 1);
  std::string damaged = EncodeSeriesDay(lost) + EncodeSeriesDay(lost);
  damaged[40] ^= 1;
  damaged[damaged.size() / 2 + 5] ^= 1;
  WriteFile("VANTOMIR.DAY", series.substr(0, second) + damaged + series.substr(second));
}

TEST(Export, LostDaysAreMissingInTheirPlaces) {
  ScopedTempDir dir;
  WriteHandMadeHistoryWithLostDays();
  const std::string line = "VANTOMIR.DAY is damaged: days lost between 1994-12-14 and 1994-12-16\n";
  const ProgramResult csv = RunVantomir(dir.path(), {"--export=csv"});
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(csv.errors, line);
  std::string expected = kHandMadeCsv;
  const std::string before = "1994-12-16,715,7,1,";
  expected.insert(expected.find(before), "1994-12-15,714,,,,,,,true\n,,,,,,,,true\n");
  EXPECT_EQ(csv.output, expected);

  const ProgramResult json = RunVantomir(dir.path(), {"--export=json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.errors, line);
  expected = kHandMadeJson;
  expected.insert(expected.find("    {\n      \"date\": \"1994-12-16\""),
                  "    {\n      \"date\": \"1994-12-15\",\n      \"dayNumber\": 714,\n      \"missing\": true\n    },\n"
                  "    {\n      \"date\": null,\n      \"dayNumber\": null,\n      \"missing\": true\n    },\n");
  EXPECT_EQ(json.output, expected);
  if (!HavePython()) GTEST_SKIP() << "python3 is missing";
  EXPECT_EQ(
      PythonReads(json.output, "[(x['date'], x.get('missing'), 'totals' in x) for x in d['series']]"),
      "[('1994-12-14', None, True), ('1994-12-15', True, False), (None, True, False), ('1994-12-16', None, True)]");
}

// A day whose date did not fit its number: null, never a NaN, which JSON
// does not have; it ends no span either.
TEST(Export, ADayWithoutANumberIsNull) {
  ScopedTempDir dir;
  WriteFile("ESTATS.DAT", HeaderRecord(12, 14, 1994));
  SeriesDay day;
  day.dayNumber = std::numeric_limits<float>::quiet_NaN();
  day.historyHash = CurrentHistoryHash();
  WriteFile("VANTOMIR.DAY", EncodeSeriesDay(day));
  const ProgramResult exported = RunVantomir(dir.path(), {"--export=json"});
  EXPECT_EQ(exported.status, 0);
  EXPECT_EQ(exported.output, R"({
  "firstReportingDay": "1994-12-14",
  "firstReportingDayNumber": 713,
  "lastDay": null,
  "lastDayNumber": null,
  "reportingDays": null,
  "echo": [],
  "inbound": [],
  "outbound": [],
  "series": [
    {
      "date": null,
      "dayNumber": null,
      "totals": {"echoIn": 0, "echoOut": 0, "packetBytesIn": 0, "archiveBytesIn": 0, "bytesOut": 0, "dupes": 0},
      "echo": [],
      "inbound": [],
      "outbound": []
    }
  ]
}
)");
  if (!HavePython()) GTEST_SKIP() << "python3 is missing";
  EXPECT_EQ(PythonReads(exported.output, "d['series'][0]['dayNumber']"), "None");
}

struct NoHistoryCase {
  const char* name;
  bool estats;  // an empty ESTATS.DAT
  const char* option;
};

class NoHistory : public ::testing::TestWithParam<NoHistoryCase> {};

TEST_P(NoHistory, ExitsTwoWithOneLineOnStandardError) {
  ScopedTempDir dir;
  if (GetParam().estats) WriteFile("ESTATS.DAT", "");
  WriteFile("TONSTATS.DAT", OutKept("2:250/2", 5000, 713));
  const ProgramResult exported = RunVantomir(dir.path(), {GetParam().option});
  EXPECT_EQ(exported.status, 2);
  EXPECT_EQ(exported.output, "");
  EXPECT_EQ(exported.errors, "No history in the current directory: ESTATS.DAT is missing or empty.\n");
}

INSTANTIATE_TEST_SUITE_P(Files, NoHistory,
                         ::testing::Values(NoHistoryCase{"NoEstats", false, "--export=csv"},
                                           NoHistoryCase{"EmptyEstats", true, "--export=json"}),
                         [](const ::testing::TestParamInfo<NoHistoryCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(Export, TakesTheLockIgnoresOtherArgumentsAndChangesNoFile) {
  ScopedTempDir dir;
  WriteHandMadeHistory();
  WriteFile("KELDO.LOG", Day("12/17/1994", {Echo("FIDONEWS", 1, 0)}));
  const auto before = Snapshot();
  WatchingFileSystem fs;
  CountingConsole screen;
  EXPECT_EQ(RunProgram(fs, screen, {"help", "--export=json", "--show", "nototals"}), kExitNormal);
  EXPECT_EQ(screen.text(), kHandMadeJson);
  EXPECT_EQ(screen.styled, 0);
  EXPECT_TRUE(fs.locked);
  EXPECT_TRUE(fs.changes.empty()) << fs.changes.front();
  EXPECT_EQ(Snapshot(), before);
}

TEST(Export, WhileARunIsActiveEndsWithCode55) {
  if (TestingAnotherBuild()) GTEST_SKIP() << "POSIX lock";
  ScopedTempDir dir;
  WriteHandMadeHistory();
  // This process plays the active run.
  HostFileSystem().LockDirectory();
  const ProgramResult exported = RunVantomir(dir.path(), {"--export=csv"});
  HostFileSystem().UnlockDirectory();
  EXPECT_EQ(exported.status, 1);
  EXPECT_EQ(exported.output, "");
  EXPECT_EQ(exported.errors,
            FailureMessage(55) + "\nthe history is held by another run of Vantomir in this directory\n");
}

// Keys in code page 866 come out as their Cyrillic letters with
// --charset=cp866, in the history's or the period's rows and the series'
// alike, and as code page 437's glyphs without it.
TEST(Export, Cp866KeysAsTheirLetters) {
  ScopedTempDir dir;
  const std::string tag = "RU.\x94\x88\x84\x8E\x8D\x85\x92";
  WriteFile("ESTATS.DAT", HeaderRecord(12, 14, 1994) + EchoKept(tag, 3, 1, 713));
  SeriesDay day;
  day.dayNumber = kFirst;
  day.rows[Table::kEcho] = EchoDay(tag, 3, 1);
  day.historyHash = CurrentHistoryHash();
  WriteFile("VANTOMIR.DAY", EncodeSeriesDay(day));
  const std::string in437 = "RU.öêäÄìàÆ";
  const std::string in866 = "RU.ФИДОНЕТ";
  // The period's rows too, with --days.
  for (const std::vector<std::string>& asked : {std::vector<std::string>{"--export=csv"},
                                                {"--export=json"},
                                                {"--export=csv", "--days=1"},
                                                {"--export=json", "--days=1"}}) {
    std::string trace;
    for (const std::string& argument : asked) trace += argument + ' ';
    SCOPED_TRACE(trace);
    std::vector<std::string> arguments = asked;
    arguments.push_back("--charset=cp866");
    const ProgramResult cp866 = RunVantomir(dir.path(), arguments);
    EXPECT_EQ(cp866.status, 0) << cp866.errors;
    std::string expected = RunVantomir(dir.path(), asked).output;
    std::size_t keys = 0;
    for (std::size_t at; (at = expected.find(in437)) != std::string::npos; ++keys) {
      expected.replace(at, in437.size(), in866);
    }
    EXPECT_EQ(keys, 2u) << expected;
    EXPECT_EQ(cp866.output, expected);
  }
}

// A run killed after its commit point but before its new versions were in
// place: the export shows the history as committed, and a run killed before
// it the history as before, leaving every file as it found it.
TEST(Export, SeesTheHistoryAsTheLastCommitLeftIt) {
  ScopedTempDir dir;
  const char* const kHistory[] = {"ESTATS.DAT", "TINSTATS.DAT", "TONSTATS.DAT"};
  WriteFile("KELDO.LOG",
            Day("12/14/1994", {Echo("FIDONEWS", 12, 3), PacketIn("250/1", 900), PacketOut("2:250/2", 40)}));
  ASSERT_EQ(RunVantomir(dir.path(), {"nototals"}).status, 0);
  const auto firstDay = Snapshot();
  const std::string firstExport = RunVantomir(dir.path(), {"--export=json"}).output;
  WriteFile("KELDO.LOG", Day("12/15/1994", {Echo("FIDONEWS", 5, 1), PacketIn("250/1", 70), PacketOut("2:250/2", 8)}));
  ASSERT_EQ(RunVantomir(dir.path(), {"nototals"}).status, 0);
  const auto secondDay = Snapshot();
  const std::string secondExport = RunVantomir(dir.path(), {"--export=json"}).output;
  ASSERT_NE(firstExport, secondExport);

  for (const bool committed : {true, false}) {
    SCOPED_TRACE(committed ? "after the commit point" : "before it");
    for (const char* name : kHistory) {
      WriteFile(name, firstDay.at(name));
      WriteFile(std::string(name) + ".tmp", secondDay.at(name));
    }
    WriteFile("VANTOMIR.JNL", (committed ? secondDay : firstDay).at("VANTOMIR.JNL"));
    WriteFile("VANTOMIR.DAY", secondDay.at("VANTOMIR.DAY"));
    const auto before = Snapshot();
    EXPECT_EQ(RunVantomir(dir.path(), {"--export=json"}).output, committed ? secondExport : firstExport);
    EXPECT_EQ(Snapshot(), before);
  }
}

// --export with a period

// A history that began on 1 December 1994 (day 700), before its day series,
// which holds days 713, 714 (lost, its head sound), a stretch lost with its
// head, 715 and 717. Of the rows, ZETA and 2:250/2 are older than the
// period of the last six days (712 to 717), \x8eKO, NEW, 2:250/1 and 2:250/10
// new in it; "-QUIET,1" and 2:250/9 have no traffic in it, nor has
// QUIET.NEW, whose first day is the lost 714.
void WritePeriodHistory() {
  WriteFile("ESTATS.DAT", HeaderRecord(12, 1, 1994) + EchoKept("ZETA", 15, 4, 705) + EchoKept("-QUIET,1", 9, 9, 701) +
                              EchoKept("\x8eKO", 7, 1, 715) + EchoKept("QUIET.NEW", 0, 0, 714) +
                              EchoKept("NEW", 3, 0, 717));
  WriteFile("TINSTATS.DAT", InKept("2:250/9", 80, 0, 0, 702) + InKept("2:250/1", 1000, 24, 2, 715));
  WriteFile("TONSTATS.DAT", OutKept("2:250/2", 5000, 705) + OutKept("2:250/10", 300, 717));
  auto day = [](float number, std::string echo, std::string in, std::string out) {
    SeriesDay d;
    d.dayNumber = number;
    d.rows[Table::kEcho] = std::move(echo);
    d.rows[Table::kInbound] = std::move(in);
    d.rows[Table::kOutbound] = std::move(out);
    return EncodeSeriesDay(d);
  };
  std::string lost = day(714, EchoDay("QUIET.NEW", 5, 5), "", "") + day(714, EchoDay("LOST", 1, 1), "", "");
  lost[40] ^= 1;
  lost[lost.size() / 2 + 5] ^= 1;
  std::string series = day(713, EchoDay("ZETA", 12, 3), "", OutDay("2:250/2", 5000)) + lost +
                       day(715, EchoDay("ZETA", 2, 0) + EchoDay("\x8eKO", 7, 1), InDay("2:250/1", 1000, 24, 2), "");
  SeriesDay last;
  last.dayNumber = 717;
  last.rows[Table::kEcho] = EchoDay("NEW", 3, 0) + EchoDay("ZETA", 1, 1);
  last.rows[Table::kOutbound] = OutDay("2:250/10", 300);
  last.historyHash = CurrentHistoryHash();
  WriteFile("VANTOMIR.DAY", series + EncodeSeriesDay(last));
}

// Worked out by hand. The period's reporting days are 713, 715, 716 (no
// run, no traffic) and 717; 712 is before the series and 714 lost. Echo:
// ZETA 19 of the 30 messages in and out, 63.3 %, 19 / 4 a day.
const std::string kPeriodCsv =
    "periodFirstDay,periodFirstDayNumber,periodLastDay,periodLastDayNumber,reportingDays,lostWithoutDate\n"
    "1994-12-13,712,1994-12-18,717,4,1\n"
    "\n"
    "reason,firstDay,firstDayNumber,lastDay,lastDayNumber\n"
    "before the series,1994-12-13,712,1994-12-13,712\n"
    "lost,1994-12-15,714,1994-12-15,714\n"
    "\n"
    "tag,received,sent,share,perDay,new,quiet\n"
    "ZETA,15,4,63.3,4.75,false,false\n"
    "\u00c4KO,7,1,26.7,2,true,false\n"
    "NEW,3,0,10,0.75,true,false\n"
    "\"'-QUIET,1\",0,0,0,0,false,true\n"
    "QUIET.NEW,0,0,0,0,true,true\n"
    "\n"
    "node,packetBytes,archiveBytes,dupes,share,perDay,new,quiet\n"
    "2:250/1,1000,24,2,100,256,true,false\n"
    "2:250/9,0,0,0,0,0,false,true\n"
    "\n"
    "node,packetBytes,share,perDay,new,quiet\n"
    "2:250/2,5000,94.3,1250,false,false\n"
    "2:250/10,300,5.7,75,true,false\n"
    "\n"
    "date,dayNumber,echoIn,echoOut,packetBytesIn,archiveBytesIn,bytesOut,dupes,missing\n"
    "1994-12-14,713,12,3,0,0,5000,0,false\n"
    "1994-12-15,714,,,,,,,true\n"
    "1994-12-16,715,9,1,1000,24,0,2,false\n"
    "1994-12-18,717,4,1,0,0,300,0,false\n"
    "\n"
    "date,dayNumber,tag,received,sent\n"
    "1994-12-14,713,ZETA,12,3\n"
    "1994-12-16,715,ZETA,2,0\n"
    "1994-12-16,715,\u00c4KO,7,1\n"
    "1994-12-18,717,NEW,3,0\n"
    "1994-12-18,717,ZETA,1,1\n"
    "\n"
    "date,dayNumber,node,packetBytes,archiveBytes,dupes\n"
    "1994-12-16,715,2:250/1,1000,24,2\n"
    "\n"
    "date,dayNumber,node,packetBytes\n"
    "1994-12-14,713,2:250/2,5000\n"
    "1994-12-18,717,2:250/10,300\n";

// What comes before the series' days, which are those of the whole
// export's that the period holds.
const std::string kPeriodJsonHead = R"({
  "periodFirstDay": "1994-12-13",
  "periodFirstDayNumber": 712,
  "periodLastDay": "1994-12-18",
  "periodLastDayNumber": 717,
  "reportingDays": 4,
  "lostWithoutDate": 1,
  "missingDays": [
    {"reason": "before the series", "firstDay": "1994-12-13", "firstDayNumber": 712, "lastDay": "1994-12-13", "lastDayNumber": 712},
    {"reason": "lost", "firstDay": "1994-12-15", "firstDayNumber": 714, "lastDay": "1994-12-15", "lastDayNumber": 714}
  ],
  "echo": [
    {"tag": "ZETA", "received": 15, "sent": 4, "share": 63.3, "perDay": 4.75, "new": false, "quiet": false},
    {"tag": "ÄKO", "received": 7, "sent": 1, "share": 26.7, "perDay": 2, "new": true, "quiet": false},
    {"tag": "NEW", "received": 3, "sent": 0, "share": 10, "perDay": 0.75, "new": true, "quiet": false},
    {"tag": "-QUIET,1", "received": 0, "sent": 0, "share": 0, "perDay": 0, "new": false, "quiet": true},
    {"tag": "QUIET.NEW", "received": 0, "sent": 0, "share": 0, "perDay": 0, "new": true, "quiet": true}
  ],
  "inbound": [
    {"node": "2:250/1", "packetBytes": 1000, "archiveBytes": 24, "dupes": 2, "share": 100, "perDay": 256, "new": true, "quiet": false},
    {"node": "2:250/9", "packetBytes": 0, "archiveBytes": 0, "dupes": 0, "share": 0, "perDay": 0, "new": false, "quiet": true}
  ],
  "outbound": [
    {"node": "2:250/2", "packetBytes": 5000, "share": 94.3, "perDay": 1250, "new": false, "quiet": false},
    {"node": "2:250/10", "packetBytes": 300, "share": 5.7, "perDay": 75, "new": true, "quiet": false}
  ],
  "series": [
)";

TEST(ExportPeriod, TheLastDaysOfAHandMadeHistory) {
  ScopedTempDir dir;
  WritePeriodHistory();
  const std::string damage = "VANTOMIR.DAY is damaged: days lost between 1994-12-14 and 1994-12-16\n";
  const ProgramResult csv = RunVantomir(dir.path(), {"--export=csv", "--days=6"});
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(csv.errors, damage);
  EXPECT_EQ(csv.output, kPeriodCsv);
  const ProgramResult json = RunVantomir(dir.path(), {"--days=6", "--export=json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.errors, damage);
  EXPECT_EQ(json.output.substr(0, kPeriodJsonHead.size()), kPeriodJsonHead);
  if (!HavePython()) GTEST_SKIP() << "python3 is missing";
  // The shares of each table add up to 100 as rounded; the quiet rows come
  // last; the tag that looks like a formula reads back with its apostrophe.
  EXPECT_EQ(PythonReadsCsv(csv.output,
                           "[[round(sum(float(r['share']) for r in t), 1) for t in d[2:5]], "
                           "[r['quiet'] for r in d[2]], d[2][3]['tag'], d[0][0]['reportingDays'], "
                           "[r['reason'] for r in d[1]], [r['dayNumber'] for r in d[5]]]"),
            "[[100.0, 100.0, 100.0], ['false', 'false', 'false', 'true', 'true'], \"'-QUIET,1\", '4', "
            "['before the series', 'lost'], ['713', '714', '715', '717']]");
  WriteFile("whole.json", RunVantomir(dir.path(), {"--export=json"}).output);
  EXPECT_EQ(PythonReads(json.output,
                        "[[round(float(sum(r['share'] for r in d[t])), 1) for t in ('echo', 'inbound', 'outbound')], "
                        "[(r['tag'], r['new'], r['quiet']) for r in d['echo']], "
                        "d['series'] == [x for x in json.load(open('whole.json', encoding='utf-8'))['series'] "
                        "if x['dayNumber'] is not None and 712 <= x['dayNumber'] <= 717]]"),
            "[[100.0, 100.0, 100.0], [('ZETA', False, False), ('ÄKO', True, False), ('NEW', True, False), "
            "('-QUIET,1', False, True), ('QUIET.NEW', True, True)], True]");
}

// December 2024: in the history's calendar its 31st has the number of 1
// January 2025 and is shown as that day, so that block belongs to both
// months. The series begins on 30 November and ends on 2 January.
TEST(ExportPeriod, AMonthAcrossTheEndOfAYear) {
  if (!HavePython()) GTEST_SKIP() << "python3 is missing";
  ScopedTempDir dir;
  const float days[] = {DayNumber(2024, 11, 30), DayNumber(2024, 12, 15), DayNumber(2025, 1, 1), DayNumber(2025, 1, 2)};
  auto first = [](float day) { return static_cast<int>(day); };
  WriteFile("ESTATS.DAT",
            HeaderRecord(11, 30, 2024) + EchoKept("A", 15, 0, first(days[0])) + EchoKept("B", 16, 0, first(days[3])));
  std::string series;
  for (int i = 0; i < 4; ++i) {
    SeriesDay day;
    day.dayNumber = days[i];
    day.rows[Table::kEcho] = EchoDay("A", static_cast<float>(1 << i), 0) + (i == 3 ? EchoDay("B", 16, 0) : "");
    if (i == 3) day.historyHash = CurrentHistoryHash();
    series += EncodeSeriesDay(day);
  }
  WriteFile("VANTOMIR.DAY", series);
  const std::string figures =
      "[d['periodFirstDay'], d['periodLastDay'], d['periodLastDayNumber'] - d['periodFirstDayNumber'], "
      "d['reportingDays'], d['missingDays'], [(r['tag'], r['received'], r['new'], r['quiet']) for r in d['echo']], "
      "[x['date'] for x in d['series']]]";
  const ProgramResult december = RunVantomir(dir.path(), {"--export=json", "--month=2024-12"});
  ASSERT_EQ(december.status, 0) << december.errors;
  EXPECT_EQ(PythonReads(december.output, figures),
            "['2024-12-01', '2025-01-01', 30, 31, [], [('A', 6, False, False), ('B', 0, False, True)], "
            "['2024-12-15', '2025-01-01']]");
  const ProgramResult january = RunVantomir(dir.path(), {"--export=json", "--month=2025-01"});
  ASSERT_EQ(january.status, 0) << january.errors;
  // Its days after the last merge are not in the series yet: 2 reporting days.
  EXPECT_EQ(PythonReads(january.output, figures),
            "['2025-01-01', '2025-01-31', 30, 2, [], [('B', 16, True, False), ('A', 12, False, False)], "
            "['2025-01-01', '2025-01-02']]");
}

// --table=NAME writes one table of the CSV export alone: the whole export's
// block of that name, header line and rows, byte for byte, with no empty
// line; of the whole history and of a period. The series' damage is told
// where the table reads the series: a period's figures do, the history's
// own rows do not.
TEST(ExportTable, EachTableAloneIsItsBlockOfTheWholeExport) {
  ScopedTempDir dir;
  WritePeriodHistory();
  const std::vector<std::vector<std::string>> asked = {{}, {"--days=6"}};
  for (const std::vector<std::string>& period : asked) {
    std::vector<std::string> arguments = {"--export=csv"};
    arguments.insert(arguments.end(), period.begin(), period.end());
    const ProgramResult whole = RunVantomir(dir.path(), arguments);
    ASSERT_EQ(whole.status, 0);
    std::vector<std::string> blocks = SplitOn(whole.output, "\n\n");
    std::vector<std::string> names = {"summary", "echo",     "inbound",     "outbound",
                                      "days",    "day-echo", "day-inbound", "day-outbound"};
    if (!period.empty()) names.insert(names.begin() + 1, "missing");
    ASSERT_EQ(blocks.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(names[i] + " " + ::testing::PrintToString(period));
      std::vector<std::string> one = arguments;
      std::string name = names[i];
      if (i % 2 == 1) std::transform(name.begin(), name.end(), name.begin(), ::toupper);
      one.push_back("--TABLE=" + name);
      const ProgramResult table = RunVantomir(dir.path(), one);
      EXPECT_EQ(table.status, 0);
      EXPECT_EQ(table.output, blocks[i] + (i + 1 < names.size() ? "\n" : ""));
      const bool readsSeries = !period.empty() || names[i].starts_with("day");
      EXPECT_EQ(table.errors, readsSeries ? whole.errors : "");
    }
  }
}

struct RefusedPeriod {
  const char* name;
  bool series;
  std::vector<std::string> arguments;
  std::string line;
};

class ExportRefusesPeriod : public ::testing::TestWithParam<RefusedPeriod> {};

// Refused before any output, in one line: the series' damage goes unsaid.
TEST_P(ExportRefusesPeriod, WithStatusTwoAndOneLine) {
  ScopedTempDir dir;
  WritePeriodHistory();
  if (!GetParam().series) std::filesystem::remove("VANTOMIR.DAY");
  const ProgramResult exported = RunVantomir(dir.path(), GetParam().arguments);
  EXPECT_EQ(exported.status, 2);
  EXPECT_EQ(exported.output, "");
  EXPECT_EQ(exported.errors, GetParam().line + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Periods, ExportRefusesPeriod,
    ::testing::Values(RefusedPeriod{"NoSeries",
                                    false,
                                    {"--export=csv", "--days=7"},
                                    "vantomir: --days=7: the day series holds no day yet"},
                      RefusedPeriod{"MonthBefore",
                                    true,
                                    {"--month=1994-11", "--export=json"},
                                    "vantomir: --month=1994-11: the day series holds no day of that period (it "
                                    "holds 1994-12-14 to 1994-12-18)"},
                      RefusedPeriod{"MonthAfter",
                                    true,
                                    {"--export=csv", "--month=1995-01"},
                                    "vantomir: --month=1995-01: the day series holds no day of that period (it "
                                    "holds 1994-12-14 to 1994-12-18)"}),
    [](const ::testing::TestParamInfo<RefusedPeriod>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantomir::testing
