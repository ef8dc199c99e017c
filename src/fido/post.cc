#include "fido/post.h"

#include <algorithm>
#include <thread>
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

SerialClock SystemSerialClock() {
  return {[] {
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() / 100);
          },
          [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }};
}

std::uint64_t TakeSerials(std::size_t count, std::optional<std::uint64_t> lastTaken, const SerialClock& clock) {
  std::uint64_t now = clock.tenths();
  const std::uint64_t first = lastTaken && *lastTaken >= now ? *lastTaken + 1 : now;
  const std::uint64_t passed = first + std::min<std::uint64_t>(count, kSerialsPassed);
  // A clock set back, or a ledger far ahead of it, is not waited out: cron
  // must not hang on it, and the ledger keeps this directory's serials apart.
  std::chrono::milliseconds waited{0};
  while (now < passed && waited < kLongestSerialWait) {
    const std::chrono::milliseconds pause =
        std::min(kLongestSerialWait - waited, std::chrono::milliseconds(100 * (passed - now)));
    clock.sleep(pause);
    waited += pause;
    now = clock.tenths();
  }
  return first;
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

std::string PostSummary(FileSystem& fs, const PostSettings& settings, std::string_view summary, const WallTime& time,
                        const SerialClock& clock, PostLedger* ledger, const char* ledgerModel) {
  const std::vector<std::string> parts = SplitSummary(summary, settings.partSize);
  const std::uint64_t first = TakeSerials(parts.size(), ledger->LastSerial(), clock);
  ledger->entries.push_back(
      PostEntry{time.unixSeconds, first, static_cast<std::uint32_t>(parts.size()), HashOf(summary), settings.area});
  // Before the packet: a serial that stands in the ledger is never taken
  // again, whether the packet then comes to be or not.
  WritePostLedger(fs, ledger->entries, ledgerModel);
  const auto serial = static_cast<std::uint32_t>(first);
  return WritePacketFile(fs, settings.directory, EncodePostPacket(settings, parts, time, serial), serial);
}

}  // namespace vantomir
