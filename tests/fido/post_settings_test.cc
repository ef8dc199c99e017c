#include "fido/post_settings.h"

#include <gtest/gtest.h>
#include <sys/vfs.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::ScopedTempDir;
using testing::WriteFile;

PostRequest Request(const std::vector<std::string>& words) {
  PostRequest request;
  for (const std::string& word : words) {
    std::string error;
    EXPECT_TRUE(TakePostWord(word, &request, &error)) << word;
    EXPECT_EQ(error, "") << word;
  }
  return request;
}

TEST(PostSettings, TheFileGivesEveryKeyAndTheOptionsWinOverIt) {
  ScopedTempDir dir;
  std::filesystem::create_directories("spool/in");
  WriteFile("vantomir.ini",
            "; Vantomir's post\r\n"
            "# both comment marks\r\n"
            "\r\n"
            "  Address = 2:5020/1042  \r\n"
            "destination=2:5020/0\r\n"
            "password = Pa;ss#1\r\n"
            "area = VANTOMIR.STATS\r\n"
            "from = Stats Robot\r\n"
            "to = Sysops\r\n"
            "subject = Daily = traffic\r\n"
            "origin = The Station\r\n"
            "directory = spool/in\r\n"
            "charset = CP866\r\n"
            "part-size = 4096");
  PostSettingsResult loaded = LoadPostSettings(HostFileSystem(), Request({"--post"}));
  ASSERT_EQ(loaded.problems, std::vector<std::string>{});
  const PostSettings& s = loaded.settings;
  EXPECT_EQ(s.address, (FidoAddress{2, 5020, 1042, 0}));
  EXPECT_EQ(s.destination, (FidoAddress{2, 5020, 0, 0}));
  EXPECT_EQ(s.password, "Pa;ss#1");
  EXPECT_EQ(s.area, "VANTOMIR.STATS");
  EXPECT_EQ(s.fromName, "Stats Robot");
  EXPECT_EQ(s.toName, "Sysops");
  EXPECT_EQ(s.subject, "Daily = traffic");
  EXPECT_EQ(s.origin, "The Station");
  EXPECT_EQ(s.directory, "spool/in");
  EXPECT_EQ(s.charset, CodePage::kCp866);
  EXPECT_EQ(s.partSize, 4096u);

  std::filesystem::create_directories("other");
  loaded = LoadPostSettings(HostFileSystem(),
                            Request({"--post-area=FIRST", "--post-area=LOCAL.STATS", "--post-directory=other",
                                     "--charset=cp437", "--post-password=", "--post-to=All"}));
  ASSERT_EQ(loaded.problems, std::vector<std::string>{});
  EXPECT_EQ(loaded.settings.area, "LOCAL.STATS");
  EXPECT_EQ(loaded.settings.directory, "other");
  EXPECT_EQ(loaded.settings.charset, CodePage::kCp437);
  EXPECT_EQ(loaded.settings.password, "");
  EXPECT_EQ(loaded.settings.toName, "All");
  EXPECT_EQ(loaded.settings.fromName, "Stats Robot");
}

// The file is UTF-8 (a byte-order mark at its start passed over), and its
// texts come in the code page of charset; so do the options' when the
// terminal's are UTF-8, else their bytes as given. A length counts the code
// page's characters; a directory's name is no text and stays as it is.
TEST(PostSettings, TheFileIsUtf8AndTheTextsComeInTheCodePage) {
  ScopedTempDir dir;
  std::filesystem::create_directories("\u0441\u043f\u0443\u043b");  // спул
  const std::string robot35 = [] {
    std::string name;
    for (int i = 0; i < 35; ++i) name += "\u0416";  // Ж, 0x86 in cp866
    return name;
  }();
  WriteFile("vantomir.ini",
            "\xEF\xBB\xBF"
            "address = 2:5020/1042\n"
            "area = RU.STATS\n"
            "from = " +
                robot35 +
                "\n"
                "subject = \u0421\u0442\u0430\u0442\u0438\u0441\u0442\u0438\u043a\u0430\n"
                "origin = \u0421\u0442\u0430\u043d\u0446\u0438\u044f \u2116 1\n"
                "directory = \u0441\u043f\u0443\u043b\n"
                "charset = cp866\n");
  PostRequest utf8 = Request({"--post", "--post-to=\u0412\u0441\u0435\u043c"});
  utf8.textsUtf8 = true;
  PostSettingsResult loaded = LoadPostSettings(HostFileSystem(), utf8);
  ASSERT_EQ(loaded.problems, std::vector<std::string>{});
  EXPECT_EQ(loaded.settings.fromName, std::string(35, '\x86'));
  EXPECT_EQ(loaded.settings.subject, "\x91\xe2\xa0\xe2\xa8\xe1\xe2\xa8\xaa\xa0");
  EXPECT_EQ(loaded.settings.origin, "\x91\xe2\xa0\xad\xe6\xa8\xef \xfc 1");
  EXPECT_EQ(loaded.settings.toName, "\x82\xe1\xa5\xac");
  EXPECT_EQ(loaded.settings.directory, "\u0441\u043f\u0443\u043b");
  // The code page's bytes on the command line, under no UTF-8 locale.
  loaded = LoadPostSettings(HostFileSystem(), Request({"--post", "--post-to=\x82\xe1\xa5\xac"}));
  ASSERT_EQ(loaded.problems, std::vector<std::string>{});
  EXPECT_EQ(loaded.settings.toName, "\x82\xe1\xa5\xac");
  // Under a UTF-8 locale they are no UTF-8, and a character cp437 lacks.
  PostRequest bytes = Request({"--post", "--post-to=\x82\xe1\xa5\xac"});
  bytes.textsUtf8 = true;
  EXPECT_EQ(LoadPostSettings(HostFileSystem(), bytes).problems,
            std::vector<std::string>{"--post-to: the byte 0x82 is not UTF-8"});
  EXPECT_EQ(LoadPostSettings(HostFileSystem(), Request({"--post", "--charset=cp437"})).problems.front(),
            "vantomir.ini:3: \"\u0416\" (U+0416) is not in code page 437");
  // The password's character is not told.
  WriteFile("vantomir.ini",
            "address = 2:5020/1042\narea = A\ndirectory = \u0441\u043f\u0443\u043b\npassword = Pa\u00df\n");
  EXPECT_EQ(LoadPostSettings(HostFileSystem(), Request({"--post", "--charset=cp866"})).problems,
            std::vector<std::string>{
                "vantomir.ini:4: the packet password holds a character that is not UTF-8 or not in code page 866"});
}

// Without a file, the options alone; every other key takes its default, the
// destination the node's own address.
TEST(PostSettings, OptionsAloneNeedNoFileAndTheRestTakeTheirDefaults) {
  ScopedTempDir dir;
  const PostSettingsResult loaded = LoadPostSettings(
      HostFileSystem(), Request({"--post-address=2:5020/1042.7", "--post-area=STATS", "--post-directory=."}));
  ASSERT_EQ(loaded.problems, std::vector<std::string>{});
  const PostSettings& s = loaded.settings;
  EXPECT_EQ(s.destination, (FidoAddress{2, 5020, 1042, 7}));
  EXPECT_EQ(s.password, "");
  EXPECT_EQ(s.fromName, "Vantomir");
  EXPECT_EQ(s.toName, "All");
  EXPECT_EQ(s.subject, "Statistics");
  EXPECT_EQ(s.origin, "Vantomir");
  EXPECT_EQ(s.charset, CodePage::kCp437);
  EXPECT_EQ(s.partSize, kDefaultPartSize);
}

TEST(PostSettings, TakesItsOwnWordsOnlyAndSaysWhatIsWrongWithThem) {
  struct Case {
    const char* word;
    bool taken;
    const char* error;
  };
  for (const Case& c : {
           Case{"--post", true, ""},
           Case{"--post-config=etc/post.ini", true, ""},
           Case{"--post-part-size=2048", true, ""},
           Case{"--charset=cp866", true, ""},
           Case{"--post-again", true, ""},
           Case{"--post=yes", true, "--post takes no value"},
           Case{"--post-again=yes", true, "--post-again takes no value"},
           Case{"--post-aera=STATS", true, "--post-aera: no such option"},
           Case{"--post-charset=cp866", true, "--post-charset: no such option"},
           Case{"--post-area", true, "--post-area needs a value: --post-area=TAG"},
           Case{"--post-config", true, "--post-config needs a value: --post-config=FILE"},
           Case{"--charset", true, "--charset needs a value: --charset=cp437"},
           Case{"--html=x.html", false, ""},
           Case{"--postman", false, ""},
           Case{"ECHO", false, ""},
           Case{"POST", false, ""},
       }) {
    SCOPED_TRACE(c.word);
    PostRequest request;
    std::string error;
    EXPECT_EQ(TakePostWord(c.word, &request, &error), c.taken);
    EXPECT_EQ(error, c.error);
  }
  const PostRequest request = Request({"--post-config=etc/post.ini", "--post-part-size=2048", "--charset=cp866"});
  EXPECT_FALSE(request.post);
  EXPECT_EQ(request.configFile, "etc/post.ini");
  EXPECT_EQ(request.settings,
            (std::vector<std::pair<std::string, std::string>>{{"part-size", "2048"}, {"charset", "cp866"}}));
}

struct BadCase {
  const char* name;
  const char* config;  // vantomir.ini, or none when null
  std::vector<std::string> words;
  const char* line;  // the first problem
};

class BadPostSettings : public ::testing::TestWithParam<BadCase> {};

// The good settings, each case spoiling one; the spool directory exists.
constexpr const char* kGood =
    "address = 2:5020/1042\n"
    "area = VANTOMIR.STATS\n"
    "directory = in\n"
    "password = Secret\n";

TEST_P(BadPostSettings, GivesOneLineAndWritesNothing) {
  ScopedTempDir dir;
  std::filesystem::create_directory("in");
  WriteFile("notes.txt", "");
  if (GetParam().config != nullptr) WriteFile("vantomir.ini", GetParam().config);
  std::vector<std::string> words = GetParam().words;
  words.insert(words.begin(), "--post");
  testing::FaultInjectingFileSystem fs(HostFileSystem());
  const PostSettingsResult loaded = LoadPostSettings(fs, Request(words));
  ASSERT_FALSE(loaded.problems.empty());
  EXPECT_EQ(loaded.problems.front(), GetParam().line);
  for (const std::string& line : loaded.problems) {
    EXPECT_EQ(line.find("Secret"), std::string::npos) << line;
    EXPECT_EQ(line.find("TopSecret9"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  }
  for (const std::string& kind : fs.log()) {
    EXPECT_TRUE(kind == "open" || kind == "read" || kind == "close" || kind == "stat") << kind;
  }
  for (const std::string& name : fs.names()) EXPECT_EQ(name.rfind("open ", 0), 0u) << name;
  EXPECT_TRUE(std::filesystem::is_empty("in"));
}

INSTANTIATE_TEST_SUITE_P(
    PostSettings, BadPostSettings,
    ::testing::Values(
        BadCase{
            "AddressOfTwoParts",
            kGood,
            {"--post-address=2:5020"},
            "--post-address: the address \"2:5020\" is not a FidoNet address (zone:net/node or zone:net/node.point)"},
        BadCase{"AddressWithDomain",
                "address = 2:5020/1042@fidonet\narea = A\ndirectory = in\n",
                {},
                "vantomir.ini:1: the address \"2:5020/1042@fidonet\" is not a FidoNet address (zone:net/node or "
                "zone:net/node.point)"},
        BadCase{"DestinationOutOfRange",
                kGood,
                {"--post-destination=2:5020/40000"},
                "--post-destination: the destination \"2:5020/40000\" is not a FidoNet address (zone:net/node or "
                "zone:net/node.point)"},
        BadCase{"NoAddress",
                nullptr,
                {"--post-area=A", "--post-directory=in"},
                "the post needs its address: set address in vantomir.ini or give --post-address=ZONE:NET/NODE"},
        BadCase{"NoArea",
                "address = 2:5020/1042\ndirectory = in\n",
                {},
                "the post needs its area: set area in vantomir.ini or give --post-area=TAG"},
        BadCase{"EmptyArea",
                kGood,
                {"--post-area="},
                "the post needs its area: set area in vantomir.ini or give --post-area=TAG"},
        BadCase{"AreaWithABlank",
                kGood,
                {"--post-area=VANTOMIR STATS"},
                "--post-area: the area tag \"VANTOMIR STATS\" holds a blank"},
        BadCase{"AreaWithATab",
                "address = 2:5020/1042\ndirectory = in\narea = A\tB\n",
                {},
                "vantomir.ini:3: the area tag \"A\tB\" holds a blank"},
        BadCase{"AreaTooLong",
                kGood,
                {"--post-area=" + std::string(75, 'A')},
                "--post-area: the area tag is longer than 74 characters"},
        BadCase{"AreaWithAControlByte",
                kGood,
                {"--post-area=A\x01"
                 "B"},
                "--post-area: the area tag holds a control character"},
        BadCase{"MissingDirectory",
                kGood,
                {"--post-directory=spool/in"},
                "--post-directory: the directory \"spool/in\" does not exist or is not a directory"},
        BadCase{"DirectoryIsAFile",
                kGood,
                {"--post-directory=notes.txt"},
                "--post-directory: the directory \"notes.txt\" does not exist or is not a directory"},
        BadCase{"DirectoryIsADevice",
                kGood,
                {"--post-directory=/dev/null"},
                "--post-directory: the directory \"/dev/null\" does not exist or is not a directory"},
        BadCase{"NoDirectory",
                "address = 2:5020/1042\narea = A\n",
                {},
                "the post needs its directory: set directory in vantomir.ini or give --post-directory=DIR"},
        BadCase{"PasswordTooLong",
                kGood,
                {"--post-password=TopSecret9"},
                "--post-password: the packet password is longer than 8 characters"},
        BadCase{"PasswordWithAControlByte",
                "address = 2:5020/1042\narea = A\ndirectory = in\npassword = Se\x7f"
                "cret\n",
                {},
                "vantomir.ini:4: the packet password holds a control character"},
        BadCase{"FromNameTooLong",
                kGood,
                {"--post-from=" + std::string(36, 'F')},
                "--post-from: the from name is longer than 35 characters"},
        BadCase{"EmptyToName", kGood, {"--post-to="}, "--post-to: the to name is empty"},
        BadCase{"SubjectTooLong",
                kGood,
                {"--post-subject=" + std::string(72, 'S')},
                "--post-subject: the subject is longer than 71 characters"},
        // 79 less " * Origin: ", " ()" and the 11 characters of 2:5020/1042.
        BadCase{"OriginTooLongForTheLine",
                kGood,
                {"--post-origin=" + std::string(55, 'O')},
                "--post-origin: the origin is longer than 54 characters"},
        BadCase{"UnknownCharset",
                kGood,
                {"--charset=koi8-r"},
                "--charset: the code page \"koi8-r\" is neither cp437 nor cp866"},
        BadCase{"PartSizeTooSmall",
                kGood,
                {"--post-part-size=1023"},
                "--post-part-size: the part size \"1023\" is not a number of bytes from 1024 to 1048576"},
        BadCase{"PartSizeNotANumber",
                kGood,
                {"--post-part-size=32K"},
                "--post-part-size: the part size \"32K\" is not a number of bytes from 1024 to 1048576"},
        BadCase{"LineWithoutEquals",
                "address = 2:5020/1042\narea A\n",
                {"--post-directory=in"},
                "vantomir.ini:2: not a KEY = VALUE line"},
        BadCase{"UnknownKey", "adress = 2:5020/1042\n", {}, "vantomir.ini:1: no such key \"adress\""},
        BadCase{"KeyTwice",
                "area = A\naddress = 2:5020/1042\n\nAREA = B\n",
                {},
                "vantomir.ini:4: area is given twice (first on line 1)"},
        BadCase{"NamedConfigMissing",
                nullptr,
                {"--post-config=etc/vantomir.ini"},
                "--post-config: etc/vantomir.ini does not exist"},
        BadCase{"ConfigIsADirectory", kGood, {"--post-config=in"}, "in: cannot be read (failure code 70)"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// A directory of the kernel's own file systems, which root finds writable
// and where no packet can be made, even through a link to it.
TEST(PostSettings, RefusesADirectoryOfTheKernel) {
  struct statfs facts;
  if (::statfs("/proc", &facts) != 0 || facts.f_type != 0x9fa0 || ::statfs("/sys", &facts) != 0 ||
      facts.f_type != 0x62656572) {
    GTEST_SKIP() << "/proc and /sys are not mounted";
  }
  ScopedTempDir dir;
  std::filesystem::create_directory_symlink("/proc/self", "self");
  const struct {
    const char* directory;
    const char* system;
  } cases[] = {{"/proc", "proc"}, {"/proc/self/fd", "proc"}, {"self", "proc"}, {"/sys/kernel", "sysfs"}};
  for (const auto& c : cases) {
    const PostSettingsResult loaded =
        LoadPostSettings(HostFileSystem(), Request({"--post", "--post-address=2:5020/1042", "--post-area=A",
                                                    std::string("--post-directory=") + c.directory}));
    EXPECT_EQ(loaded.problems,
              std::vector<std::string>{std::string("--post-directory: the directory \"") + c.directory + "\" is on " +
                                       c.system + ", a file system of the kernel's own, which keeps no packets"});
  }
}

// A run shows the first line; the others are there for all that is wrong.
TEST(PostSettings, TellsEveryBadSettingInTheOrderOfTheKeys) {
  ScopedTempDir dir;
  WriteFile("vantomir.ini", "area = TWO WORDS\nbogus = 1\n");
  const PostSettingsResult loaded =
      LoadPostSettings(HostFileSystem(), Request({"--post-address=2:5020", "--post-directory=missing"}));
  EXPECT_EQ(
      loaded.problems,
      (std::vector<std::string>{
          "vantomir.ini:2: no such key \"bogus\"",
          "--post-address: the address \"2:5020\" is not a FidoNet address (zone:net/node or zone:net/node.point)",
          "vantomir.ini:1: the area tag \"TWO WORDS\" holds a blank",
          "--post-directory: the directory \"missing\" does not exist or is not a directory"}));
}

}  // namespace
}  // namespace vantomir
