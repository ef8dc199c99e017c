#include "fido/post.h"

#include <algorithm>
#include <thread>

#include "base/failure.h"

namespace vantomir {

namespace {

// How many names are tried before the directory counts as full of ours.
constexpr int kNameTries = 256;

std::string InDirectory(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  const char last = directory.back();
  return last == '/' || last == '\\' ? directory + name : directory + "/" + name;
}

// On the way out of a failure: a second error would hide the first.
void Discard(FileSystem& fs, FileHandle* file, const std::string& temp) {
  if (*file >= 0) {
    try {
      fs.Close(*file);
    } catch (const Failure&) {
    }
    *file = -1;
  }
  try {
    RemoveIfPresent(fs, temp);
  } catch (const Failure&) {
  }
}

}  // namespace

SerialClock SystemSerialClock() {
  return {[] {
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() / 100);
          },
          [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }};
}

std::uint32_t TakeSerials(std::size_t count, const SerialClock& clock) {
  const std::uint64_t first = clock.tenths();
  const std::uint64_t past = first + count;
  // A clock set back while we wait is not waited out: its serials will come
  // again whatever this run does, and cron must not hang on it.
  std::chrono::milliseconds waited{0};
  const std::chrono::milliseconds most{100 * (count + 1)};
  for (std::uint64_t now = clock.tenths(); now < past && waited < most; now = clock.tenths()) {
    const std::chrono::milliseconds pause = std::min(most - waited, std::chrono::milliseconds(100 * (past - now)));
    clock.sleep(pause);
    waited += pause;
  }
  return static_cast<std::uint32_t>(first);
}

std::string WritePacketFile(FileSystem& fs, const std::string& directory, std::string_view packet, std::uint32_t seed) {
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    const std::string stem = SerialText(seed + static_cast<std::uint32_t>(attempt));
    const std::string temp = InDirectory(directory, stem + ".tmp");
    std::string name = InDirectory(directory, stem + ".pkt");
    FileHandle file = -1;
    try {
      file = fs.CreateExclusive(temp);
    } catch (const Failure& failure) {
      if (failure.code == kFileAlreadyExists) continue;  // another writer's, or a killed run's
      throw;
    }
    try {
      fs.Write(file, packet.data(), packet.size());
      fs.Sync(file);
      const FileHandle closing = file;
      file = -1;
      fs.Close(closing);
      fs.RenameNoReplace(temp, name);
    } catch (const Failure& failure) {
      Discard(fs, &file, temp);
      if (failure.code == kFileAlreadyExists) continue;
      throw;
    }
    fs.SyncDirectoryOf(name);
    return name;
  }
  throw Failure{kFileAlreadyExists, InDirectory(directory, SerialText(seed) + ".pkt") + " and the " +
                                        std::to_string(kNameTries - 1) + " names after it are taken"};
}

std::string PostSummary(FileSystem& fs, const PostSettings& settings, std::string_view summary, const PostTime& time,
                        const SerialClock& clock) {
  const std::vector<std::string> parts = SplitSummary(summary, settings.partSize);
  const std::uint32_t serial = TakeSerials(parts.size(), clock);
  return WritePacketFile(fs, settings.directory, EncodePostPacket(settings, parts, time, serial), serial);
}

}  // namespace vantomir
