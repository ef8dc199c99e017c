#include "fido/packet.h"

#include <utility>

#include "base/ascii_text.h"

namespace vantomir {

namespace {

constexpr std::size_t kSubjectMax = 71;
constexpr const char* kProduct = "Vantomir";

// FTS-0001's integers are 16 bits, low byte first, whatever the host.
void PutWord(std::string* out, std::uint16_t value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>(value >> 8));
}

// A field of exactly `size` bytes, the text and NULs after it.
void PutFixed(std::string* out, std::string_view text, std::size_t size) {
  out->append(text.substr(0, size));
  out->append(size - std::min(text.size(), size), '\0');
}

// A NUL-terminated string, checked against its limit beforehand.
void PutString(std::string* out, std::string_view text) {
  out->append(text);
  out->push_back('\0');
}

// The major and minor of the version, for the 2+ header's PVMajor and PVMinor.
void VersionNumbers(int* major, int* minor) {
  std::string_view version = VANTOMIR_VERSION;
  for (int* number : {major, minor}) {
    const DigitRun run = LeadingDigits(version);
    *number = static_cast<int>(run.value);
    version.remove_prefix(run.digits);
    if (!version.empty()) version.remove_prefix(1);
  }
}

// FTS-0001's DateTime: "DD MMM YY  HH:MM:SS", two blanks in the middle, in
// 20 bytes with its NUL.
std::string FidoDate(const LocalTime& t) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return ZeroPadded(t.day, 2) + " " + kMonths[t.month - 1] + " " + ZeroPadded(t.year % 100, 2) + "  " +
         ZeroPadded(t.hour, 2) + ":" + ZeroPadded(t.minute, 2) + ":" + ZeroPadded(t.second, 2);
}

// FTS-4008: "[-]hhmm", no sign when east of Greenwich or on it.
std::string TzUtc(int offsetMinutes) {
  const int magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  std::string text = offsetMinutes < 0 ? "-" : "";
  text += ZeroPadded(magnitude / 60, 2);
  text += ZeroPadded(magnitude % 60, 2);
  return text;
}

// The packet header, 58 bytes, as FSC-0039 lays out type 2+ over FTS-0001's
// type 2. A point's origin net is its node's net, as FSC-0039 has it, with
// AuxNet 0; a reader of FSC-0048 takes that too, since only an origin net of
// -1 sends it to AuxNet.
void PutHeader(std::string* out, const PostSettings& s, const LocalTime& t) {
  int major = 0;
  int minor = 0;
  VersionNumbers(&major, &minor);
  const FidoAddress& from = s.address;
  const FidoAddress& to = s.destination;
  PutWord(out, from.node);
  PutWord(out, to.node);
  PutWord(out, static_cast<std::uint16_t>(t.year));
  PutWord(out, static_cast<std::uint16_t>(t.month - 1));  // FTS-0001: 0 to 11
  PutWord(out, static_cast<std::uint16_t>(t.day));
  PutWord(out, static_cast<std::uint16_t>(t.hour));
  PutWord(out, static_cast<std::uint16_t>(t.minute));
  PutWord(out, static_cast<std::uint16_t>(t.second));
  PutWord(out, 0);  // baud: no session
  PutWord(out, 2);  // packet type
  PutWord(out, from.net);
  PutWord(out, to.net);
  // FTA-1005: a program without a product code of its own uses FE.
  out->push_back(static_cast<char>(0xFE));
  out->push_back(static_cast<char>(major));
  PutFixed(out, s.password, 8);
  PutWord(out, from.zone);  // QOrigZone and QDestZone, for readers of type 2
  PutWord(out, to.zone);
  PutWord(out, 0);       // AuxNet
  PutWord(out, 0x0100);  // CWvalidationCopy: the capability word, bytes swapped
  out->push_back('\0');  // PrdCodH
  out->push_back(static_cast<char>(minor));
  PutWord(out, 0x0001);  // CapWord: type 2+
  PutWord(out, from.zone);
  PutWord(out, to.zone);
  PutWord(out, from.point);
  PutWord(out, to.point);
  PutFixed(out, "", 4);  // ProdData
}

// What FTS-0004 has a message entering the net carry: SEEN-BY the node and
// the node the packet goes to, PATH the node. Neither names a point: a
// point's message enters the net at its node, which adds itself.
void PutSeenByAndPath(std::string* text, const PostSettings& s) {
  std::vector<FidoAddress> nodes;
  if (s.address.point == 0) nodes.push_back(s.address);
  const bool same = s.destination.net == s.address.net && s.destination.node == s.address.node;
  if (s.destination.point == 0 && !(same && !nodes.empty())) nodes.push_back(s.destination);
  // In ascending order, as tossers keep them.
  if (nodes.size() == 2 &&
      (nodes[1].net < nodes[0].net || (nodes[1].net == nodes[0].net && nodes[1].node < nodes[0].node))) {
    std::swap(nodes[0], nodes[1]);
  }
  if (!nodes.empty()) {
    *text += "SEEN-BY:";
    for (const FidoAddress& node : nodes) {
      *text += ' ';
      *text += FormatNetNode(node);
    }
    *text += "\r";
  }
  if (s.address.point == 0) *text += "\x01PATH: " + FormatNetNode(s.address) + "\r";
}

}  // namespace

std::vector<std::string> SplitSummary(std::string_view summary, std::size_t partSize) {
  std::vector<std::string> parts(1);
  std::string line;
  auto endLine = [&] {
    line.push_back('\r');
    while (!line.empty()) {
      std::string& part = parts.back();
      if (!part.empty() && part.size() + line.size() > partSize) {
        parts.emplace_back();
        continue;
      }
      const std::size_t take = std::min(line.size(), partSize - part.size());
      part.append(line, 0, take);
      line.erase(0, take);
    }
  };
  for (std::size_t i = 0; i < summary.size(); ++i) {
    const char c = summary[i];
    if (c == '\r' || c == '\n') {
      endLine();
      if (c == '\r' && i + 1 < summary.size() && summary[i + 1] == '\n') ++i;
    } else if (c != '\0') {
      line.push_back(c);
    }
  }
  if (!line.empty()) endLine();
  return parts;
}

std::string SerialText(std::uint32_t serial) {
  std::string text(8, '0');
  for (std::size_t i = 8; i-- > 0; serial >>= 4) text[i] = "0123456789abcdef"[serial & 15];
  return text;
}

std::string PartSubject(std::string_view subject, std::size_t part, std::size_t count) {
  if (count == 1) return std::string(subject);
  const std::string suffix = " (" + std::to_string(part) + "/" + std::to_string(count) + ")";
  const std::size_t room = kSubjectMax > suffix.size() ? kSubjectMax - suffix.size() : 0;
  return std::string(subject.substr(0, room)) + suffix;
}

std::string EncodePostPacket(const PostSettings& s, const std::vector<std::string>& parts, const WallTime& time,
                             std::uint32_t firstSerial) {
  const LocalTime local = LocalTimeOf(time);
  const std::string date = FidoDate(local);
  const std::string address = FormatFidoAddress(s.address);
  const std::string version = VANTOMIR_VERSION;
  std::string out;
  PutHeader(&out, s, local);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The packed message (FTS-0001): its header, then four NUL-terminated
    // strings, the names before the subject, "to" before "from".
    PutWord(&out, 2);
    PutWord(&out, s.address.node);
    PutWord(&out, s.destination.node);
    PutWord(&out, s.address.net);
    PutWord(&out, s.destination.net);
    PutWord(&out, 0);  // attribute: none for echomail
    PutWord(&out, 0);  // cost
    PutFixed(&out, date, 20);
    PutString(&out, s.toName);
    PutString(&out, s.fromName);
    PutString(&out, PartSubject(s.subject, i + 1, parts.size()));
    std::string text = "AREA:" + s.area + "\r";  // FTS-0004: the first line, no ^A
    text += "\x01MSGID: " + address + " " + SerialText(firstSerial + static_cast<std::uint32_t>(i)) + "\r";  // FTS-0009
    text += "\x01PID: " + std::string(kProduct) + " " + version + "\r";                                      // FSC-0046
    text +=
        "\x01"
        "CHRS: " +
        std::string(CharsetKludge(s.charset)) + "\r";             // FSC-0054
    text += "\x01TZUTC: " + TzUtc(time.utcOffsetMinutes) + "\r";  // FTS-4008
    text += parts[i];
    text += "--- " + std::string(kProduct) + " " + version + "\r";  // the tear line
    text += " * Origin: " + s.origin + " (" + address + ")\r";
    PutSeenByAndPath(&text, s);
    PutString(&out, text);
  }
  PutWord(&out, 0);  // the packet's end
  return out;
}

}  // namespace vantomir
