// A reader of our own for the packets the tests write: every field of the
// type 2+ header (FSC-0039) and of each packed message (FTS-0001) taken back
// as written, and the echomail text (FTS-0004) taken apart into its AREA
// line, kludges, body and the lines after the body. Anything out of its
// place or past its limit throws std::runtime_error saying what.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantomir::testing {

struct DecodedHeader {
  std::uint16_t origNode, destNode, year, month, day, hour, minute, second, baud, packetType, origNet, destNet;
  std::uint8_t productLow, revisionMajor;
  std::string password;  // the 8 bytes less the NULs after the text
  std::uint16_t qOrigZone, qDestZone, auxNet, capValidationCopy;
  std::uint8_t productHigh, revisionMinor;
  std::uint16_t capWord, origZone, destZone, origPoint, destPoint;
  std::string productData;  // 4 bytes
};

struct DecodedMessage {
  std::uint16_t messageType, origNode, destNode, origNet, destNet, attribute, cost;
  std::string dateTime;  // the 19 characters before the field's NUL
  std::string toName, fromName, subject;
  std::string text;  // the whole text, without its NUL
  // The text's lines, CR the only line end:
  std::string area;                  // of the first line, "AREA:TAG"
  std::vector<std::string> kludges;  // the ^A lines after it, without the ^A
  std::vector<std::string> body;     // up to the tear line
  std::string tearLine;              // "--- ..."
  std::string originLine;            // " * Origin: ..."
  std::vector<std::string> seenBy;   // the text after "SEEN-BY: "
  std::vector<std::string> path;     // the text after "^APATH: "

  // The value of the kludge that begins "NAME: ", or "" when there is none.
  std::string Kludge(std::string_view name) const;
};

struct DecodedPacket {
  DecodedHeader header;
  std::vector<DecodedMessage> messages;
};

DecodedPacket DecodePacket(std::string_view bytes);

}  // namespace vantomir::testing
