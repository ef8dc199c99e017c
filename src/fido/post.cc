#include "fido/post.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/ascii_text.h"
#include "base/failure.h"
#include "platform/file.h"
#include "platform/temporary_file.h"

namespace vantomir {

namespace {

// How many names are tried before the directory counts as full of ours.
constexpr int kNameTries = 256;

constexpr std::string_view kTempPrefix = "vantomir-";
constexpr std::string_view kTempSuffix = ".tmp";

std::string InDirectory(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  const char last = directory.back();
  return last == '/' || last == '\\' ? directory + name : directory + "/" + name;
}

std::string Stem(std::uint32_t seed, int attempt) { return SerialText(seed + static_cast<std::uint32_t>(attempt)); }

std::string TempName(const std::string& directory, std::uint32_t seed, int attempt) {
  return InDirectory(directory, std::string(kTempPrefix) + Stem(seed, attempt) + std::string(kTempSuffix));
}

[[noreturn]] void NamesTaken(const std::string& first) {
  throw Failure{kFileAlreadyExists, first + " and the " + std::to_string(kNameTries - 1) + " names after it are taken"};
}

// Gives the whole packet the first free name: `place` names it, or fails
// with code 58 when the name is taken.
template <typename Place>
std::string FirstFreeName(const std::string& directory, std::uint32_t seed, Place place) {
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    std::string name = InDirectory(directory, Stem(seed, attempt) + ".pkt");
    try {
      place(name);
    } catch (const Failure& failure) {
      if (failure.code == kFileAlreadyExists) continue;
      throw;
    }
    return name;
  }
  NamesTaken(InDirectory(directory, Stem(seed, 0) + ".pkt"));
}

// A file that has a name once placed: a failure to close it then changes
// nothing of the packet, which is on the disk already.
std::string Placed(FileSystem& fs, File* file, std::string name) {
  file->CloseQuietly();
  fs.SyncDirectoryOf(name);
  return name;
}

// The leftovers of killed runs; one still held is another run's, at work.
// Only a cleaning: a name that cannot be listed or removed stays, and the
// post goes on.
void RemoveLeftovers(FileSystem& fs, const std::string& directory) {
  std::vector<std::string> names;
  try {
    names = fs.ListDirectory(directory);
  } catch (const Failure&) {
    return;
  }
  for (const std::string& name : names) {
    if (!IsPacketTempName(name)) continue;
    try {
      fs.RemoveUnheld(InDirectory(directory, name));
    } catch (const Failure&) {
    }
  }
}

std::string WriteUnnamed(FileSystem& fs, File file, const std::string& directory, std::string_view packet,
                         std::uint32_t seed) {
  file.Write(packet);
  file.Sync();
  std::string name = FirstFreeName(directory, seed, [&](const std::string& to) { file.NameUnnamed(to); });
  return Placed(fs, &file, std::move(name));
}

std::string WriteHeld(FileSystem& fs, const std::string& directory, std::string_view packet, std::uint32_t seed) {
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    const std::string temp = TempName(directory, seed, attempt);
    File file;
    try {
      file = File::CreateHeld(fs, temp);
    } catch (const Failure& failure) {
      if (failure.code == kFileAlreadyExists) continue;  // another run's, at work or just removed
      throw;
    }
    TemporaryFile held(std::move(file), temp);
    held.file().Write(packet);
    held.file().Sync();
    std::string name = FirstFreeName(directory, seed, [&](const std::string& to) { held.file().RenameHeld(to); });
    name = Placed(fs, &held.file(), std::move(name));
    held.Keep();
    return name;
  }
  NamesTaken(TempName(directory, seed, 0));
}

}  // namespace

std::size_t TimesPosted(const PostLedger& ledger, std::string_view area, const Hash128& text) {
  return static_cast<std::size_t>(std::count_if(ledger.entries.begin(), ledger.entries.end(), [&](const PostEntry& e) {
    return e.textHash == text && EqualIgnoringCase(e.area, area);
  }));
}

const PostEntry* LastPostOf(const PostLedger& ledger, std::string_view area, const Hash128& text) {
  for (auto e = ledger.entries.rbegin(); e != ledger.entries.rend(); ++e) {
    if (e->textHash == text && EqualIgnoringCase(e->area, area)) return &*e;
  }
  return nullptr;
}

std::uint32_t PostSerial(const PostSettings& settings, const PostedSummary& summary, std::size_t parts,
                         const PostLedger& ledger) {
  const Hash128 text = HashOf(summary.text);
  // A post made once more goes past the entries damage lost too, which may
  // have been of it; a first post does not, so that a repeat of a post whose
  // entry was lost is still a dupe of it.
  std::size_t earlier = TimesPosted(ledger, settings.area, text);
  if (earlier > 0) earlier += ledger.lostEntries;
  const std::string area = ToLower(settings.area);
  // Whether serials from `first` on would meet those of a post in the ledger
  // that is not this one; a MSGID shows a serial's low 32 bits.
  auto taken = [&](std::uint32_t first) {
    return std::any_of(ledger.entries.begin(), ledger.entries.end(), [&](const PostEntry& e) {
      const std::uint64_t gap = (static_cast<std::uint32_t>(e.firstSerial) - first) & 0xFFFFFFFFu;
      const std::uint64_t back = (first - static_cast<std::uint32_t>(e.firstSerial)) & 0xFFFFFFFFu;
      return gap < parts || back < e.serials;
    });
  };
  for (std::uint32_t attempt = 0;; ++attempt) {
    std::string what = FormatFidoAddress(settings.address);
    for (const std::string_view piece : {std::string_view(area), summary.period, summary.text}) {
      what.push_back('\0');
      what.append(piece);
    }
    what += '\0' + std::to_string(earlier) + '\0' + std::to_string(attempt);
    const auto first = static_cast<std::uint32_t>(HashOf(what).low);
    if (!taken(first) || attempt == 255) return first;
  }
}

bool IsPacketTempName(std::string_view name) {
  if (name.size() != kTempPrefix.size() + 8 + kTempSuffix.size()) return false;
  const std::string_view digits = name.substr(kTempPrefix.size(), 8);
  return EqualIgnoringCase(kTempPrefix, name.substr(0, kTempPrefix.size())) &&
         EqualIgnoringCase(kTempSuffix, name.substr(name.size() - kTempSuffix.size())) &&
         std::all_of(digits.begin(), digits.end(), [&](char c) {
           const char l = ToLower(c);
           return (l >= '0' && l <= '9') || (l >= 'a' && l <= 'f');
         });
}

std::string WritePacketFile(FileSystem& fs, const std::string& directory, std::string_view packet, std::uint32_t seed) {
  RemoveLeftovers(fs, directory);
  if (File unnamed = File::CreateUnnamed(fs, directory); unnamed.is_open()) {
    return WriteUnnamed(fs, std::move(unnamed), directory, packet, seed);
  }
  return WriteHeld(fs, directory, packet, seed);
}

std::string PostSummary(FileSystem& fs, const PostSettings& settings, const PostedSummary& summary,
                        const WallTime& time, PostLedger* ledger, const char* ledgerModel) {
  const std::vector<std::string> parts = SplitSummary(summary.text, settings.partSize);
  const std::uint32_t first = PostSerial(settings, summary, parts.size(), *ledger);
  std::string name = WritePacketFile(fs, settings.directory, EncodePostPacket(settings, parts, time, first), first);
  // After the packet: a post cut off before this comes again with the same
  // serials, which every tosser takes for a dupe of the packet that landed.
  ledger->entries.push_back(PostEntry{time.unixSeconds, first, static_cast<std::uint32_t>(parts.size()),
                                      HashOf(summary.text), settings.area});
  WritePostLedger(fs, ledger->entries, ledgerModel);
  return name;
}

}  // namespace vantomir
