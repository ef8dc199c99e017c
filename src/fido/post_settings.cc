#include "fido/post_settings.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>

#include "base/ascii_text.h"
#include "base/failure.h"

namespace vantomir {

namespace {

// The configuration keys, in the order their problems are told. Each is also
// the option --post-KEY=VALUE, but for charset, which other outputs share:
// --charset=NAME.
struct Key {
  const char* name;
  const char* example;  // what the value looks like, for the line of a missing one
};
constexpr Key kKeys[] = {
    {"address", "ZONE:NET/NODE"},
    {"destination", "ZONE:NET/NODE"},
    {"password", "WORD"},
    {"area", "TAG"},
    {"from", "NAME"},
    {"to", "NAME"},
    {"subject", "TEXT"},
    {"origin", "TEXT"},
    {"directory", "DIR"},
    {"charset", CodePageName(CodePage::kCp437)},
    {"part-size", "BYTES"},
    {"zone", "N"},
};

// So that a config file that is not one is not read into memory whole.
constexpr std::size_t kConfigLimit = std::size_t{64} * 1024;

// FTS-0001's fields: each allocates one byte more for its NUL.
constexpr std::size_t kNameMax = 35;
constexpr std::size_t kSubjectMax = 71;
constexpr std::size_t kPasswordMax = 8;
// Every line the message carries fits 79 characters, as FTS-0004 asks of the
// origin line: "AREA:" and the tag too.
constexpr std::size_t kLineMax = 79;
constexpr std::size_t kAreaMax = kLineMax - 5;

// Around a key and its value, and never within an area tag.
constexpr std::string_view kBlanksAndTabs = " \t";

const Key* FindKey(std::string_view name) {
  for (const Key& key : kKeys) {
    if (name == key.name) return &key;
  }
  return nullptr;
}

// The keys whose options the other outputs share.
bool Shared(std::string_view key) { return key == "charset" || key == "zone"; }

std::string OptionFor(std::string_view key) {
  return Shared(key) ? "--" + std::string(key) : "--post-" + std::string(key);
}

bool HasControl(std::string_view text) { return std::any_of(text.begin(), text.end(), IsControl); }

std::string Joined(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (const std::string_view piece : pieces) text += piece;
  return text;
}

struct Given {
  std::string value;
  std::string where;  // "vantomir.ini:3" or "--post-area", the start of its problem line
  int line = 0;       // in the file; 0 for an option
  bool utf8 = false;  // a text in UTF-8, which the code page takes
};

// KEY = VALUE lines; blank lines and those that begin with ';' or '#' are
// passed over; CR LF line ends are taken as LF.
void ReadConfig(std::string_view text, const std::string& file, std::map<std::string, Given>* given,
                std::vector<std::string>* problems) {
  // As an editor on Windows may begin a UTF-8 file.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trim(line, kBlanksAndTabs);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    const std::string where = file + ":" + std::to_string(number);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      problems->push_back(where + ": not a KEY = VALUE line");
      continue;
    }
    const std::string key = ToLower(Trim(line.substr(0, equals), kBlanksAndTabs));
    if (FindKey(key) == nullptr) {
      problems->push_back(Joined({where, ": no such key \"", key, "\""}));
      continue;
    }
    if (const auto it = given->find(key); it != given->end()) {
      problems->push_back(
          Joined({where, ": ", key, " is given twice (first on line ", std::to_string(it->second.line), ")"}));
      continue;
    }
    (*given)[key] = Given{std::string(Trim(line.substr(equals + 1), kBlanksAndTabs)), where, number, true};
  }
}

// Checks every key's value into `settings`, in the order of kKeys.
class Checker {
 public:
  Checker(FileSystem& fs, const std::map<std::string, Given>& given, std::string config, PostSettingsResult* result)
      : fs_(fs), given_(given), config_(std::move(config)), result_(*result) {}

  void Run() {
    PostSettings& s = result_.settings;
    // The texts are converted to the code page, which is told below.
    if (const Given* g = Find("charset")) texts_ = CodePageNamed(g->value).value_or(CodePage::kCp437);
    if (const Given* g = Required("address")) TakeAddress(*g, "address", &s.address);
    s.destination = s.address;
    if (const Given* g = Find("destination")) TakeAddress(*g, "destination", &s.destination);
    if (const Given* g = Text(Find("password"), true)) {
      if (g->value.size() > kPasswordMax) {
        Problem(*g, "the packet password is longer than 8 characters");
      } else if (HasControl(g->value)) {
        Problem(*g, "the packet password holds a control character");
      } else {
        s.password = g->value;
      }
    }
    if (const Given* given = Required("area")) {
      if (given->value.find_first_of(kBlanksAndTabs) != std::string::npos) {
        Problem(*given, "the area tag \"" + given->value + "\" holds a blank");
      } else if (const Given* g = Text(given); g != nullptr && TextFits(*g, "area tag", kAreaMax)) {
        s.area = g->value;
      }
    }
    TakeText("from", "from name", kNameMax, &s.fromName);
    TakeText("to", "to name", kNameMax, &s.toName);
    TakeText("subject", "subject", kSubjectMax, &s.subject);
    if (const Given* g = Text(Find("origin"))) {
      // " * Origin: TEXT (ADDRESS)" within the line, for the address in force.
      const std::size_t room = kLineMax - 11 - 3 - FormatFidoAddress(s.address).size();
      if (TextFits(*g, "origin", room)) s.origin = g->value;
    }
    if (const Given* g = Required("directory")) TakeDirectory(*g);
    if (const Given* g = Find("charset")) {
      if (const std::optional<CodePage> page = CodePageNamed(g->value)) {
        s.charset = *page;
      } else {
        Problem(*g, "the code page \"" + g->value + "\" is neither cp437 nor cp866");
      }
    }
    if (const Given* g = Find("part-size")) TakePartSize(*g);
    if (const Given* g = Find("zone")) TakeZone(*g, &s.zone);
  }

  // Of the views: the zone, else the address's, the other keys unchecked.
  void RunZone(std::optional<std::uint16_t>* zone) {
    if (const Given* g = Find("zone")) {
      TakeZone(*g, zone);
    } else if (const Given* g = Find("address")) {
      FidoAddress address;
      TakeAddress(*g, "address", &address);
      if (result_.problems.empty()) *zone = address.zone;
    }
  }

 private:
  const Given* Find(const char* key) const {
    const auto it = given_.find(key);
    return it == given_.end() ? nullptr : &it->second;
  }

  const Given* Required(const char* key) {
    const Given* g = Find(key);
    if (g == nullptr || g->value.empty()) {
      const Key& k = *FindKey(key);
      result_.problems.push_back("the post needs its " + std::string(key) + ": set " + key + " in " + config_ +
                                 " or give " + OptionFor(key) + "=" + k.example);
      return nullptr;
    }
    return g;
  }

  void Problem(const Given& g, const std::string& what) { result_.problems.push_back(g.where + ": " + what); }

  void TakeAddress(const Given& g, const char* key, FidoAddress* address) {
    if (const auto parsed = ParseFidoAddress(g.value)) {
      *address = *parsed;
    } else {
      Problem(g, "the " + std::string(key) + " \"" + g.value +
                     "\" is not a FidoNet address (zone:net/node or zone:net/node.point)");
    }
  }

  bool TextFits(const Given& g, const std::string& what, std::size_t max) {
    if (g.value.empty()) {
      Problem(g, "the " + what + " is empty");
    } else if (HasControl(g.value)) {
      Problem(g, "the " + what + " holds a control character");
    } else if (g.value.size() > max) {
      Problem(g, "the " + what + " is longer than " + std::to_string(max) + " characters");
    } else {
      return true;
    }
    return false;
  }

  // A text given, in the code page: converted from UTF-8, or none with its
  // problem told; of a secret, without the character.
  const Given* Text(const Given* g, bool secret = false) {
    if (g == nullptr || !g->utf8) return g;
    std::string problem;
    const std::optional<std::string> text = FromUtf8(g->value, texts_, &problem);
    if (!text) {
      Problem(*g, secret ? "the packet password holds a character that is not UTF-8 or not in code page " +
                               std::string(CodePageName(texts_)).substr(2)
                         : problem);
      return nullptr;
    }
    converted_.push_back(std::make_unique<Given>(*g));
    converted_.back()->value = *text;
    return converted_.back().get();
  }

  void TakeText(const char* key, const std::string& what, std::size_t max, std::string* field) {
    const Given* g = Text(Find(key));
    if (g != nullptr && TextFits(*g, what, max)) *field = g->value;
  }

  void TakeDirectory(const Given& g) {
    try {
      if (fs_.IsDirectory(g.value)) {
        // The packet is made there: a directory the run may not write to,
        // or one of the kernel's (which root may find writable), is told
        // now, before the summary or anything else is written.
        const PathFacts facts = fs_.Examine(g.value + "/vantomir.pkt");
        if (!facts.directoryKernelFileSystem.empty()) {
          Problem(g, "the directory \"" + g.value + "\" is on " + facts.directoryKernelFileSystem +
                         ", a file system of the kernel's own, which keeps no packets");
          return;
        }
        if (!facts.directoryWritable) {
          Problem(g, "the directory \"" + g.value + "\" is not writable");
          return;
        }
        result_.settings.directory = g.value;
        return;
      }
      Problem(g, "the directory \"" + g.value + "\" does not exist or is not a directory");
    } catch (const Failure& failure) {
      Problem(
          g, "the directory \"" + g.value + "\" cannot be reached (failure code " + std::to_string(failure.code) + ")");
    }
  }

  void TakeZone(const Given& g, std::optional<std::uint16_t>* zone) {
    const std::optional<std::uint64_t> n = DigitsAlone(g.value, 5);
    if (!n || *n < 1 || *n > kFidoAddressFieldMax) {
      Problem(g, "the zone \"" + g.value + "\" is not a number from 1 to " + std::to_string(kFidoAddressFieldMax));
    } else {
      *zone = static_cast<std::uint16_t>(*n);
    }
  }

  void TakePartSize(const Given& g) {
    const std::optional<std::uint64_t> size = DigitsAlone(g.value, 8);
    if (!size || *size < kMinPartSize || *size > kMaxPartSize) {
      Problem(g, "the part size \"" + g.value + "\" is not a number of bytes from " + std::to_string(kMinPartSize) +
                     " to " + std::to_string(kMaxPartSize));
    } else {
      result_.settings.partSize = static_cast<std::size_t>(*size);
    }
  }

  FileSystem& fs_;
  const std::map<std::string, Given>& given_;
  std::string config_;
  PostSettingsResult& result_;
  CodePage texts_ = CodePage::kCp437;
  std::vector<std::unique_ptr<Given>> converted_;
};

}  // namespace

bool TakePostWord(std::string_view word, PostRequest* request, std::string* error) {
  if (word == "--post") {
    request->post = true;
    return true;
  }
  if (word == "--post-again" || word.starts_with("--post-again=")) {
    if (word != "--post-again") *error = "--post-again takes no value";
    request->again = true;
    return true;
  }
  std::string_view rest;
  if (word.starts_with("--charset")) {
    rest = word.substr(2);
  } else if (word.starts_with("--post-") || word.starts_with("--post=")) {
    rest = word.substr(7);
  } else {
    return false;
  }
  if (word.starts_with("--post=")) {
    *error = "--post takes no value";
    return true;
  }
  const std::size_t equals = rest.find('=');
  const std::string key(rest.substr(0, equals));
  if (key != "config" &&
      (FindKey(key) == nullptr || (key == "charset") != word.starts_with("--charset") || key == "zone")) {
    *error = std::string(word.substr(0, word.find('='))) + ": no such option";
    return true;
  }
  const std::string option = key == "config" ? "--post-config" : OptionFor(key);
  if (equals == std::string_view::npos) {
    *error = option + " needs a value: " + option + "=" + (key == "config" ? "FILE" : FindKey(key)->example);
    return true;
  }
  const std::string value(rest.substr(equals + 1));
  if (key == "config") {
    request->configFile = value;
  } else {
    request->settings.emplace_back(key, value);
  }
  return true;
}

PostSettingsResult LoadPostSettings(FileSystem& fs, const PostRequest& request) {
  PostSettingsResult result;
  const std::string config = request.configFile.empty() ? kDefaultPostConfig : request.configFile;
  std::map<std::string, Given> given;
  std::string text;
  try {
    if (!ReadFileIfPresent(fs, config, &text, kConfigLimit + 1)) {
      if (!request.configFile.empty()) result.problems.push_back("--post-config: " + config + " does not exist");
    } else if (text.size() > kConfigLimit) {
      result.problems.push_back(config + ": larger than " + std::to_string(kConfigLimit / 1024) +
                                " KiB, not a configuration file");
    } else {
      ReadConfig(text, config, &given, &result.problems);
    }
  } catch (const Failure& failure) {
    result.problems.push_back(config + ": cannot be read (failure code " + std::to_string(failure.code) + ")");
  }
  for (const auto& [key, value] : request.settings) {
    given[key] = Given{value, OptionFor(key), 0, request.textsUtf8 && IsPostText(key)};
  }
  Checker(fs, given, config, &result).Run();
  return result;
}

ZoneSetting ReadZoneSetting(FileSystem& fs) {
  ZoneSetting setting;
  std::map<std::string, Given> given;
  std::string text;
  try {
    if (!ReadFileIfPresent(fs, kDefaultPostConfig, &text, kConfigLimit + 1)) return setting;
  } catch (const Failure& failure) {
    setting.problem =
        std::string(kDefaultPostConfig) + ": cannot be read (failure code " + std::to_string(failure.code) + ")";
    return setting;
  }
  if (text.size() > kConfigLimit) return setting;
  // The lines' own problems are the post's to tell.
  std::vector<std::string> lines;
  ReadConfig(text, kDefaultPostConfig, &given, &lines);
  PostSettingsResult result;
  Checker(fs, given, kDefaultPostConfig, &result).RunZone(&setting.zone);
  if (!result.problems.empty()) setting.problem = result.problems.front();
  return setting;
}

bool IsPostText(std::string_view key) {
  for (const char* text : {"password", "area", "from", "to", "subject", "origin"}) {
    if (key == text) return true;
  }
  return false;
}

const char* CharsetKludge(CodePage charset) { return charset == CodePage::kCp866 ? "CP866 2" : "CP437 2"; }

}  // namespace vantomir
