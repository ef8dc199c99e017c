#include "support/packet_decoder.h"

#include <stdexcept>

namespace vantomir::testing {

namespace {

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  std::uint8_t Byte(const char* what) {
    Need(1, what);
    return static_cast<std::uint8_t>(bytes_[at_++]);
  }
  // Low byte first, as FTS-0001 stores its integers.
  std::uint16_t Word(const char* what) {
    Need(2, what);
    const auto low = static_cast<std::uint8_t>(bytes_[at_]);
    const auto high = static_cast<std::uint8_t>(bytes_[at_ + 1]);
    at_ += 2;
    return static_cast<std::uint16_t>(low | (high << 8));
  }
  std::string Fixed(std::size_t size, const char* what) {
    Need(size, what);
    std::string field(bytes_.substr(at_, size));
    at_ += size;
    return field;
  }
  // A NUL-terminated string of at most `max` bytes with its NUL (0: no limit).
  std::string String(std::size_t max, const char* what) {
    const std::size_t nul = bytes_.find('\0', at_);
    if (nul == std::string_view::npos) throw std::runtime_error(std::string(what) + ": no NUL before the end");
    if (max != 0 && nul - at_ + 1 > max) {
      throw std::runtime_error(std::string(what) + ": " + std::to_string(nul - at_) + " bytes, more than " +
                               std::to_string(max - 1));
    }
    std::string text(bytes_.substr(at_, nul - at_));
    at_ = nul + 1;
    return text;
  }
  std::size_t left() const { return bytes_.size() - at_; }

 private:
  void Need(std::size_t n, const char* what) {
    if (left() < n) throw std::runtime_error(std::string(what) + ": the packet ends first");
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
};

std::string StripTrailingNuls(std::string field) {
  const std::size_t end = field.find('\0');
  if (end != std::string::npos) {
    if (field.find_first_not_of('\0', end) != std::string::npos) {
      throw std::runtime_error("a fixed field has bytes after its NUL");
    }
    field.resize(end);
  }
  return field;
}

void ParseText(DecodedMessage* m) {
  if (m->text.empty() || m->text.back() != '\r') throw std::runtime_error("the text's last line has no CR");
  if (m->text.find('\n') != std::string::npos) throw std::runtime_error("the text holds a LF");
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < m->text.size();) {
    const std::size_t cr = m->text.find('\r', at);
    lines.push_back(m->text.substr(at, cr - at));
    at = cr + 1;
  }
  std::size_t i = 0;
  if (!lines[0].starts_with("AREA:")) throw std::runtime_error("the first line is not AREA:");
  m->area = lines[i++].substr(5);
  while (i < lines.size() && lines[i].starts_with("\x01")) m->kludges.push_back(lines[i++].substr(1));
  // The body ends at the last tear line, which the origin line follows.
  std::size_t tear = lines.size();
  for (std::size_t j = lines.size(); j-- > i;) {
    if (lines[j].starts_with("---") && j + 1 < lines.size() && lines[j + 1].starts_with(" * Origin: ")) {
      tear = j;
      break;
    }
  }
  if (tear == lines.size()) throw std::runtime_error("no tear line followed by an origin line");
  m->body.assign(lines.begin() + static_cast<std::ptrdiff_t>(i), lines.begin() + static_cast<std::ptrdiff_t>(tear));
  m->tearLine = lines[tear];
  m->originLine = lines[tear + 1];
  i = tear + 2;
  while (i < lines.size() && lines[i].starts_with("SEEN-BY: ")) m->seenBy.push_back(lines[i++].substr(9));
  while (i < lines.size() && lines[i].starts_with("\x01PATH: ")) m->path.push_back(lines[i++].substr(7));
  if (i != lines.size()) throw std::runtime_error("a line after SEEN-BY and PATH: " + lines[i]);
  // The body is the summary's own; every line around it fits 79 characters.
  for (std::size_t j = 0; j < lines.size(); ++j) {
    const bool body = j > m->kludges.size() && j < tear;
    if (!body && lines[j].size() > 79) throw std::runtime_error("a line longer than 79 characters: " + lines[j]);
  }
}

}  // namespace

std::string DecodedMessage::Kludge(std::string_view name) const {
  const std::string prefix = std::string(name) + ": ";
  for (const std::string& kludge : kludges) {
    if (kludge.starts_with(prefix)) return kludge.substr(prefix.size());
  }
  return "";
}

DecodedPacket DecodePacket(std::string_view bytes) {
  Reader r(bytes);
  DecodedPacket packet;
  DecodedHeader& h = packet.header;
  h.origNode = r.Word("origNode");
  h.destNode = r.Word("destNode");
  h.year = r.Word("year");
  h.month = r.Word("month");
  h.day = r.Word("day");
  h.hour = r.Word("hour");
  h.minute = r.Word("minute");
  h.second = r.Word("second");
  h.baud = r.Word("baud");
  h.packetType = r.Word("packet type");
  h.origNet = r.Word("origNet");
  h.destNet = r.Word("destNet");
  h.productLow = r.Byte("PrdCodL");
  h.revisionMajor = r.Byte("PVMajor");
  h.password = StripTrailingNuls(r.Fixed(8, "password"));
  h.qOrigZone = r.Word("QOrigZone");
  h.qDestZone = r.Word("QDestZone");
  h.auxNet = r.Word("AuxNet");
  h.capValidationCopy = r.Word("CWvalidationCopy");
  h.productHigh = r.Byte("PrdCodH");
  h.revisionMinor = r.Byte("PVMinor");
  h.capWord = r.Word("CapWord");
  h.origZone = r.Word("OrigZone");
  h.destZone = r.Word("DestZone");
  h.origPoint = r.Word("OrigPoint");
  h.destPoint = r.Word("DestPoint");
  h.productData = r.Fixed(4, "ProdData");
  if (h.packetType != 2) throw std::runtime_error("packet type " + std::to_string(h.packetType));
  // FSC-0039: the copy is the capability word with its bytes swapped.
  if (h.capValidationCopy != static_cast<std::uint16_t>((h.capWord >> 8) | (h.capWord << 8))) {
    throw std::runtime_error("the capability word's copy does not match it");
  }
  for (;;) {
    const std::uint16_t type = r.Word("message type");
    if (type == 0) break;
    DecodedMessage m;
    m.messageType = type;
    if (type != 2) throw std::runtime_error("packed message type " + std::to_string(type));
    m.origNode = r.Word("message origNode");
    m.destNode = r.Word("message destNode");
    m.origNet = r.Word("message origNet");
    m.destNet = r.Word("message destNet");
    m.attribute = r.Word("attribute");
    m.cost = r.Word("cost");
    const std::string date = r.Fixed(20, "DateTime");
    if (date.find('\0') != 19 || date[19] != '\0') throw std::runtime_error("DateTime is not 19 characters and a NUL");
    m.dateTime = date.substr(0, 19);
    m.toName = r.String(36, "toUserName");
    m.fromName = r.String(36, "fromUserName");
    m.subject = r.String(72, "subject");
    m.text = r.String(0, "text");
    ParseText(&m);
    packet.messages.push_back(std::move(m));
  }
  if (r.left() != 0) throw std::runtime_error(std::to_string(r.left()) + " bytes after the packet's end");
  return packet;
}

}  // namespace vantomir::testing
