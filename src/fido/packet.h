// The packet of a post: the summary as one echomail message, or as numbered
// parts, in a type 2+ packet (FTS-0001, FSC-0039, FSC-0048) that a tosser
// takes in from its inbound like any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fido/post_settings.h"
#include "platform/clock.h"

namespace vantomir {

// The summary's text cut into the parts of a post, each at most `partSize`
// bytes, cut only where a line ends (a line longer than that alone is cut
// where it must). Line ends become CR, as in FidoNet message text (FTS-0001):
// CR LF, LF and CR alike; the last line is ended too; NUL bytes, which would
// end the text, are dropped. An empty summary is one empty part.
std::vector<std::string> SplitSummary(std::string_view summary, std::size_t partSize);

// The whole packet: a type 2+ header from settings.address to
// settings.destination, then one message for each part, in order, whose
// MSGID serials run from `firstSerial` up, then the packet's end. The packet
// and the messages carry `time` as local time, and TZUTC (FTS-4008) its
// offset from UTC.
std::string EncodePostPacket(const PostSettings& settings, const std::vector<std::string>& parts, const WallTime& time,
                             std::uint32_t firstSerial);

// A serial in 8 lowercase hex digits, as MSGID writes it (FTS-0009).
std::string SerialText(std::uint32_t serial);

// The subject of part `part` (from 1) of `count`: the subject itself for a
// single part, else "SUBJECT (2/3)", the subject cut to leave room within
// FTS-0001's 71 characters.
std::string PartSubject(std::string_view subject, std::size_t part, std::size_t count);

}  // namespace vantomir
