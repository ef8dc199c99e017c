#include "control/switches.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vantomir {
namespace {

TEST(CommandLineText, JoinsArgumentsAndUpperCasesLetters) {
  EXPECT_EQ(CommandLineText({}), "");
  EXPECT_EQ(CommandLineText({"echo"}), "ECHO");
  EXPECT_EQ(CommandLineText({"all", "NoDaily"}), "ALL NODAILY");
  EXPECT_EQ(CommandLineText({"a", "", "b"}), "A  B");
  // Only a to z change.
  EXPECT_EQ(CommandLineText({"-h/x?1_\xe4\xc4z"}), "-H/X?1_\xe4\xc4Z");
}

TEST(CommandLineText, DropsLeadingBlanksAndKeepsTrailingOnesAndTabs) {
  EXPECT_EQ(CommandLineText({"   "}), "");
  EXPECT_EQ(CommandLineText({"", ""}), "");
  EXPECT_EQ(CommandLineText({"", "echo"}), "ECHO");
  EXPECT_EQ(CommandLineText({"  in  ", " out"}), "IN    OUT");
  EXPECT_EQ(CommandLineText({"echo "}), "ECHO ");
  EXPECT_EQ(CommandLineText({"\t"}), "\t");
  EXPECT_EQ(CommandLineText({" \techo"}), "\tECHO");
}

TEST(CommandLineText, EndsBeforeTheFirstCarriageReturnOrNul) {
  EXPECT_EQ(CommandLineText({"echo\rinbound"}), "ECHO");
  EXPECT_EQ(CommandLineText({"echo", "\rout"}), "ECHO ");
  EXPECT_EQ(CommandLineText({std::string("in\0out", 6)}), "IN");
  EXPECT_EQ(CommandLineText({"\r", "echo"}), "");
  EXPECT_EQ(CommandLineText({"ab\ncd"}), "AB\nCD");
}

TEST(AsksForHelp, AnyHelpTextAnywhere) {
  for (const char* text : {"?", "HELP", "/H", "-H", "ECHO?", "-HELP", "/HOLD", "X-HX", "ALL HELP", "HELPECHO"}) {
    EXPECT_TRUE(AsksForHelp(text)) << text;
  }
  for (const char* text : {"", "H", "HEL", "HEL P", "\\H", "/ H", "- H", "ECHO", "ALL NODAILY"}) {
    EXPECT_FALSE(AsksForHelp(text)) << text;
  }
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"/h"}, {"-help"}, {"Help"}, {"echo", "?"}, {"/hold"}}) {
    EXPECT_TRUE(AsksForHelp(CommandLineText(args))) << args[0];
  }
}

struct SwitchCase {
  std::string text;
  // echo, inbound, outbound, errors, areafix, remap, forward, daily, totals
  std::string on;
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

std::string Flags(const ReportSwitches& s) {
  std::string flags;
  for (bool b : {s.echo, s.inbound, s.outbound, s.errors, s.areafix, s.remap, s.forward, s.daily, s.totals}) {
    flags.push_back(b ? '1' : '0');
  }
  return flags;
}

class SwitchWords : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchWords, SetTheSwitches) { EXPECT_EQ(Flags(SetReportSwitches(GetParam().text)), GetParam().on); }

INSTANTIATE_TEST_SUITE_P(Examples, SwitchWords,
                         ::testing::Values(SwitchCase{"", "111111111"}, SwitchCase{"ALL", "111111111"},
                                           SwitchCase{"ALL NODAILY", "111111101"}, SwitchCase{"NODAILY", "000000001"},
                                           SwitchCase{"NOTOTALS", "000000010"},
                                           SwitchCase{"NODAILY NOTOTALS", "000000000"},
                                           SwitchCase{"NODAILYNOTOTALS", "000000000"},
                                           SwitchCase{"ALLNOTOTALS", "111111110"},
                                           // A command line of a tab alone is not empty.
                                           SwitchCase{"\t", "000000011"}, SwitchCase{" ", "000000011"}));

INSTANTIATE_TEST_SUITE_P(SectionWords, SwitchWords,
                         ::testing::Values(SwitchCase{"ECHO", "100000011"}, SwitchCase{"INBOUND", "010000011"},
                                           SwitchCase{"OUTBOUND", "001000011"}, SwitchCase{"ERRORS", "000100011"},
                                           SwitchCase{"AREAFIX", "000010011"}, SwitchCase{"REMAP", "000001011"},
                                           SwitchCase{"FORWARD", "000000111"},
                                           // The shorter texts the words are found by.
                                           SwitchCase{"IN", "010000011"}, SwitchCase{"OUT", "001000011"},
                                           SwitchCase{"ERR", "000100011"}, SwitchCase{"AREA", "000010011"},
                                           SwitchCase{"FORWAR", "000000011"}, SwitchCase{"REMA", "000000011"},
                                           SwitchCase{"ECH", "000000011"}));

// Plain substring tests: no separators, no whole words, no order.
INSTANTIATE_TEST_SUITE_P(Substrings, SwitchWords,
                         ::testing::Values(SwitchCase{"NOECHO", "100000011"}, SwitchCase{"MAIN", "010000011"},
                                           SwitchCase{"ECHOINOUT", "111000011"}, SwitchCase{"OUTIN ECHO", "111000011"},
                                           SwitchCase{"ECHO NOTOTALS", "100000010"},
                                           SwitchCase{"NOTOTALS ECHO", "100000010"},
                                           SwitchCase{"FORWARDERR", "000100111"}, SwitchCase{"REMAPAREA", "000011011"},
                                           SwitchCase{"BALLOON", "111111111"}, SwitchCase{"NODAILYALL", "111111101"},
                                           SwitchCase{"ECHO,INBOUND", "110000011"}, SwitchCase{"XYZ", "000000011"},
                                           SwitchCase{"NO DAILY", "000000011"}, SwitchCase{"NOTOTAL", "000000011"}));

// The switch words work in any case once the command line is read.
TEST(SwitchWords, AnyLetterCaseThroughTheCommandLine) {
  EXPECT_EQ(Flags(SetReportSwitches(CommandLineText({"all", "nodaily"}))), "111111101");
  EXPECT_EQ(Flags(SetReportSwitches(CommandLineText({"Echo", "reMap"}))), "100001011");
  EXPECT_EQ(Flags(SetReportSwitches(CommandLineText({"   "}))), "111111111");
  EXPECT_EQ(Flags(SetReportSwitches(CommandLineText({}))), "111111111");
  EXPECT_EQ(Flags(SetReportSwitches(CommandLineText({"\t"}))), "000000011");
}

struct OptionCase {
  const char* name;
  std::vector<std::string> arguments;
  Job job;
  std::string htmlFile;
  std::vector<std::string> words;
  // What the command line asks for: 'H' help, 'V' the version, else the switches.
  std::string asks;
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class TakenOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(TakenOptions, AreTakenOutBeforeTheWordsAreRead) {
  const OptionCase& c = GetParam();
  const Options options = TakeOptions(c.arguments);
  EXPECT_EQ(options.error, "");
  EXPECT_EQ(options.job, c.job);
  EXPECT_EQ(options.htmlFile, c.htmlFile);
  EXPECT_EQ(options.words, c.words);
  const std::string text = CommandLineText(options.words);
  const bool help = options.help || AsksForHelp(text);
  EXPECT_EQ(help ? "H" : options.version ? "V" : Flags(SetReportSwitches(text)), c.asks);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, TakenOptions,
    ::testing::Values(
        // "--HTML" holds "-H", and a file name may hold words.
        OptionCase{"HtmlAsksForNoHelp", {"--html=report.html"}, Job::kRun, "report.html", {}, "111111111"},
        OptionCase{"HtmlFileNameSelectsNoSection",
                   {"--html=/srv/www/inbound/echo-out.html", "nototals"},
                   Job::kRun,
                   "/srv/www/inbound/echo-out.html",
                   {"nototals"},
                   "000000010"},
        OptionCase{"VersionBesideHtml", {"--html=help.html", "--version"}, Job::kRun, "help.html", {}, "V"},
        OptionCase{"HelpOption", {"--help", "echo"}, Job::kRun, "", {"echo"}, "H"},
        OptionCase{"HelpWordBeatsVersion", {"--version", "/h"}, Job::kRun, "", {"/h"}, "H"},
        OptionCase{"Show", {"--show"}, Job::kShow, "", {}, "111111111"},
        OptionCase{"ExportCsv", {"--export=csv", "echo"}, Job::kExportCsv, "", {"echo"}, "100000011"},
        OptionCase{"ExportJson", {"help", "--export=json"}, Job::kExportJson, "", {"help"}, "H"},
        // The first of --show and --export decides.
        OptionCase{"ShowFirst", {"--show", "--export=csv"}, Job::kShow, "", {}, "111111111"},
        OptionCase{"ExportFirst", {"--export=json", "--show", "--export=csv"}, Job::kExportJson, "", {}, "111111111"},
        // Names and the export's values in any case; a file name as given.
        OptionCase{"AnyCase", {"--EXPORT=CSV", "--Show"}, Job::kExportCsv, "", {}, "111111111"},
        OptionCase{"HtmlNameInAnyCase", {"--HTML=Page.HTML"}, Job::kRun, "Page.HTML", {}, "111111111"},
        // The period, the summary and the post, in any case of their names.
        OptionCase{"PeriodOfTheExport", {"--DAYS=7", "--export=json"}, Job::kExportJson, "", {}, "111111111"},
        OptionCase{"PeriodOfThePage", {"--Month=2024-12", "--html=p.html"}, Job::kRun, "p.html", {}, "111111111"},
        OptionCase{
            "Summary", {"--summary=stats.txt", "--title=My Node", "--top=5"}, Job::kPublish, "", {}, "111111111"},
        OptionCase{"Post", {"--POST", "--post-area=RU.STAT", "--days=30"}, Job::kPublish, "", {}, "111111111"},
        // Words with one dash or none keep their meaning.
        OptionCase{"OneDashIsAWord", {"-show", "-h"}, Job::kRun, "", {"-show", "-h"}, "H"}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

TEST(TakenOptions, ThePeriodTheSummaryAndThePostKeepTheirValues) {
  const Options days = TakeOptions({"--days=30", "--summary=out.txt", "--title=The Node", "--top=12"});
  EXPECT_EQ(days.days, 30u);
  EXPECT_EQ(days.summaryFile, "out.txt");
  EXPECT_EQ(days.title, "The Node");
  EXPECT_EQ(days.top, 12u);
  const Options month = TakeOptions({"--month=2024-02", "--post", "--post-area=RU.STAT"});
  EXPECT_EQ(month.month, (std::pair{2024, 2}));
  EXPECT_TRUE(month.post.post);
  ASSERT_EQ(month.post.settings.size(), 1u);
  EXPECT_EQ(month.post.settings[0], (std::pair<std::string, std::string>{"area", "RU.STAT"}));
  // --post may come after its settings.
  EXPECT_EQ(TakeOptions({"--post-area=RU.STAT", "--summary=x", "--post"}).error, "");
  for (const std::vector<std::string>& zoned :
       {std::vector<std::string>{"--zone=2", "--html=p"}, {"--export=csv", "--zone=2"}, {"--zone=02", "--summary=x"}}) {
    EXPECT_EQ(TakeOptions(zoned).zone, 2u) << zoned[0];
  }
  // The site takes the title and the rows, not a period.
  const Options site = TakeOptions({"--SITE=/var/www/Fido", "--title=The Node", "--top=5", "echo"});
  EXPECT_EQ(site.error, "");
  EXPECT_EQ(site.job, Job::kRun);
  EXPECT_EQ(site.siteDir, "/var/www/Fido");
  EXPECT_EQ(site.words, std::vector<std::string>{"echo"});
}

// Any other argument that begins with "--", or an option with a value it
// cannot take, is an error: one line, the argument as given.
TEST(TakenOptions, AnythingElseWithTwoDashesIsAnError) {
  const std::string see = " (see \"man vantomir\" for the options)";
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"--dry-run"}, "vantomir: unknown option --dry-run" + see},
      {{"echo", "--Exprot=csv"}, "vantomir: unknown option --Exprot=csv" + see},
      {{"--verison"}, "vantomir: unknown option --verison" + see},
      {{"--show "}, "vantomir: unknown option --show " + see},
      {{"--"}, "vantomir: unknown option --" + see},
      {{"--export=xml"}, "vantomir: --export takes csv or json: --export=xml" + see},
      {{"--export"}, "vantomir: --export takes csv or json: --export" + see},
      {{"--show=yes"}, "vantomir: --show takes no value: --show=yes" + see},
      {{"--charset=koi8-r"}, "vantomir: --charset takes cp437 or cp866: --charset=koi8-r" + see},
      {{"--charset"}, "vantomir: --charset takes cp437 or cp866: --charset" + see},
      {{"--html"}, "vantomir: --html needs the page's file name: --html=FILE" + see},
      {{"--html="}, "vantomir: --html needs the page's file name: --html=FILE" + see},
      {{"--days=0", "--export=csv"}, "vantomir: --days takes a number of days, 1 or more: --days=0" + see},
      {{"--days=7x", "--export=csv"}, "vantomir: --days takes a number of days, 1 or more: --days=7x" + see},
      {{"--month=2024-13", "--html=p"}, "vantomir: --month takes a year and a month, YYYY-MM: --month=2024-13" + see},
      {{"--month=24-12", "--html=p"}, "vantomir: --month takes a year and a month, YYYY-MM: --month=24-12" + see},
      // Dashes where digits stand once ended the run; a year of two digits
      // was taken.
      {{"--month=-------", "--html=p"}, "vantomir: --month takes a year and a month, YYYY-MM: --month=-------" + see},
      {{"--month=20-6-12", "--html=p"}, "vantomir: --month takes a year and a month, YYYY-MM: --month=20-6-12" + see},
      {{"--top=-1", "--html=p"}, "vantomir: --top takes a number of rows, 1 or more: --top=-1" + see},
      {{"--summary="}, "vantomir: --summary needs the summary's file name: --summary=FILE" + see},
      {{"--title=", "--html=p"}, "vantomir: --title needs a text: --title=TEXT" + see},
      {{"--days=7", "--month=2024-12", "--html=p"},
       "vantomir: --days and --month each choose a period: give one of them" + see},
      {{"--days=7"}, "vantomir: --days chooses a period for --export, --html, --summary or --post" + see},
      {{"--month=2024-12", "ECHO"},
       "vantomir: --month chooses a period for --export, --html, --summary or --post" + see},
      {{"--title=Node 2:5020/1042"}, "vantomir: --title is for --html, --site, --summary or --post" + see},
      {{"--top=5"}, "vantomir: --top is for --html, --site, --summary or --post" + see},
      {{"--zone=0", "--html=p"}, "vantomir: --zone takes a zone, 1 to 32767: --zone=0" + see},
      {{"--zone=32768", "--html=p"}, "vantomir: --zone takes a zone, 1 to 32767: --zone=32768" + see},
      {{"--zone=2:", "--html=p"}, "vantomir: --zone takes a zone, 1 to 32767: --zone=2:" + see},
      {{"--zone=2", "--show"}, "vantomir: --zone is for --html, --site, --export, --summary or --post" + see},
      {{"--zone=2"}, "vantomir: --zone is for --html, --site, --export, --summary or --post" + see},
      // The zone is shared with the other outputs, as the code page is.
      {{"--post", "--post-zone=2"}, "vantomir: --post-zone: no such option" + see},
      // A setting of the post without --post, whatever else is done: the
      // first one given is named.
      {{"--post-area=RU.STAT"}, "vantomir: --post-area needs --post"},
      {{"--summary=stats.txt", "--POST-Area=RU.STAT"}, "vantomir: --post-area needs --post"},
      {{"--export=csv", "--post-config=post.ini", "--post-area=RU.STAT"}, "vantomir: --post-config needs --post"},
      {{"--show", "--post-from=Robot", "--charset=cp866"}, "vantomir: --post-from needs --post"},
      {{"--post-colour=red", "--post"}, "vantomir: --post-colour: no such option" + see},
      // One table of the CSV export: a name of one, of a period's export for
      // its missing days.
      {{"--export=csv", "--table=totals"},
       "vantomir: --table takes summary, missing, echo, inbound, outbound, days, day-echo, day-inbound or "
       "day-outbound: --table=totals" +
           see},
      {{"--export=json", "--table=echo"}, "vantomir: --table chooses a table of --export=csv" + see},
      {{"--table=echo"}, "vantomir: --table chooses a table of --export=csv" + see},
      {{"--export=csv", "--table=missing"},
       "vantomir: --table=missing is a period's table: give --days or --month" + see},
      // The first error is the one told, whatever comes before or after it.
      {{"--show", "--quiet", "--dry-run"}, "vantomir: unknown option --quiet" + see},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TakeOptions(c.arguments).error, c.error) << c.arguments.back();
  }
}

}  // namespace
}  // namespace vantomir
