#include "platform/file_system.h"

#include <vector>

#include "platform/failure.h"

namespace vantomir {

std::string ReadWholeFile(FileSystem& fs, const std::string& name) {
  std::string contents;
  if (!ReadFileIfPresent(fs, name, &contents)) throw Failure{kFileNotFound};
  return contents;
}

bool ReadFileIfPresent(FileSystem& fs, const std::string& name, std::string* contents) {
  FileHandle file;
  try {
    file = fs.OpenRead(name);
  } catch (const Failure& f) {
    if (f.code == kFileNotFound) return false;
    throw;
  }
  contents->clear();
  std::vector<char> buffer(1 << 16);
  try {
    for (;;) {
      std::size_t n = fs.Read(file, buffer.data(), buffer.size());
      if (n == 0) break;
      contents->append(buffer.data(), n);
    }
  } catch (...) {
    try {
      fs.Close(file);
    } catch (const Failure&) {
    }
    throw;
  }
  fs.Close(file);
  return true;
}

void RemoveIfPresent(FileSystem& fs, const std::string& name) {
  try {
    fs.Remove(name);
  } catch (const Failure& f) {
    if (f.code != kFileNotFound) throw;
  }
}

std::string WriteReplacement(FileSystem& fs, const std::string& name, const std::string& contents) {
  std::string temp = name + ".tmp";
  // A leftover of a killed run, or anything planted under the name, goes first;
  // the exclusive create then never follows a link.
  RemoveIfPresent(fs, temp);
  FileHandle file = fs.CreateExclusive(temp);
  bool open = true;
  try {
    if (!contents.empty()) fs.Write(file, contents.data(), contents.size());
    fs.Sync(file);
    open = false;
    fs.Close(file);
  } catch (...) {
    DiscardReplacement(fs, temp, open ? file : -1);
    throw;
  }
  return temp;
}

void DiscardReplacement(FileSystem& fs, const std::string& temp, FileHandle file) noexcept {
  try {
    if (file >= 0) fs.Close(file);
  } catch (...) {
  }
  try {
    RemoveIfPresent(fs, temp);
  } catch (...) {
  }
}

}  // namespace vantomir
