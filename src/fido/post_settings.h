// What a post needs to know: the settings of the packet and its message, read
// from a small configuration file of KEY = VALUE lines and overridden by the
// command line's options, each key its own --post-KEY=VALUE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fido/address.h"
#include "platform/code_page.h"
#include "platform/file_system.h"

namespace vantomir {

inline constexpr const char* kDefaultPostConfig = "vantomir.ini";
inline constexpr std::size_t kDefaultPartSize = std::size_t{32} * 1024;
inline constexpr std::size_t kMinPartSize = 1024;
inline constexpr std::size_t kMaxPartSize = std::size_t{1024} * 1024;

// Every text is bytes in the code page of `charset`, as the configuration
// file (UTF-8) and the command line (UTF-8 or the code page's bytes) give
// them converted. The password is a secret: no text of the program ever
// shows it.
struct PostSettings {
  FidoAddress address;      // the node's own: the packet's and the message's origin
  FidoAddress destination;  // whom the packet is for: the node itself or its hub
  std::string password;     // the packet's, up to 8 characters; may be empty
  std::string area;         // the echo area's tag
  std::string fromName = "Vantomir";
  std::string toName = "All";
  std::string subject = "Statistics";
  std::string origin = "Vantomir";  // the origin line's text, before the address
  std::string directory;            // where the packet goes: the tosser's inbound
  CodePage charset = CodePage::kCp437;
  std::size_t partSize = kDefaultPartSize;  // summary bytes in one message at most
  // The zone of the node's links whose keys have none: `zone`, else the
  // address's.
  std::optional<std::uint16_t> zone;
  std::uint16_t LinkZone() const { return zone.value_or(address.zone); }
};

// What the command line says about a post.
struct PostRequest {
  bool post = false;   // --post: write the packet
  bool again = false;  // --post-again: a summary posted before, posted once more
  // The texts of the options are UTF-8, the terminal's encoding; else the
  // code page's bytes.
  bool textsUtf8 = false;
  std::string configFile;  // --post-config=FILE; empty: vantomir.ini, which may be missing
  // Each --post-KEY=VALUE as the configuration key and its value, in the
  // order given: a later one wins. The command line takes --charset for the
  // screen too and adds it last (TakePostWord also takes it, for a caller
  // of its own).
  std::vector<std::pair<std::string, std::string>> settings;
};

// Takes one command-line word when it is --post, --post-again,
// --post-config=FILE, --post-KEY=VALUE or --charset=NAME, and returns true;
// any other word is left to the caller (false). A word taken that cannot be right (a key that
// does not exist, no "=VALUE") puts its one line into `error`. Values are
// checked by LoadPostSettings.
bool TakePostWord(std::string_view word, PostRequest* request, std::string* error);

// Whether a key's value is a text of the message or the packet, which the
// code page takes (the password, the area, the names, the subject, the
// origin), and no address, path or number.
bool IsPostText(std::string_view key);

struct PostSettingsResult {
  PostSettings settings;
  // One line for each bad setting, in the order of the keys, the file's
  // lines first; the settings are good when it is empty. A run shows the
  // first one.
  std::vector<std::string> problems;
};

// The settings: the defaults, then the configuration file's keys, then the
// options; every one checked, the directory too, and the texts converted
// to the code page of `charset`: the file's from UTF-8 (a byte-order mark
// at its start passed over), the options' when request.textsUtf8. The
// configuration file is read through `fs`; one that was named and is
// missing is a problem, the default one missing is not.
PostSettingsResult LoadPostSettings(FileSystem& fs, const PostRequest& request);

// The node's zone as the configuration file tells it, for the views that
// join a link's key without a zone (--html, --export, --summary without a
// post): its `zone`, else its `address`'s zone; none when it names neither
// or is missing. A bad one of the two, or a file that cannot be read, is
// the one line of `problem`; the file's other keys are the post's.
struct ZoneSetting {
  std::optional<std::uint16_t> zone;
  std::string problem;
};
ZoneSetting ReadZoneSetting(FileSystem& fs);

// The CHRS identifier of a code page (FSC-0054; the names FTS-5003 lists).
const char* CharsetKludge(CodePage charset);

}  // namespace vantomir
