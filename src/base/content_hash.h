// The program's strong hash: XXH3-128 of xxHash, a 128-bit hash that runs at
// many gigabytes a second, so that hashing the log costs little beside
// reading it. It stands for the bytes of the log a merge read, and for the
// history files a commit left.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace vantomir {

struct Hash128 {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  friend bool operator==(const Hash128&, const Hash128&) = default;
};

Hash128 HashOf(std::string_view bytes);

// The hash of bytes given piece by piece; the digest of the pieces so far is
// the hash of them joined.
class ContentHash {
 public:
  ContentHash();
  ~ContentHash();
  ContentHash(const ContentHash&) = delete;
  ContentHash& operator=(const ContentHash&) = delete;

  void Update(std::string_view bytes);
  // Starts again from no bytes.
  void Reset();
  // Becomes the hash of the bytes `other` has taken, as a mark to go back to.
  void CopyFrom(const ContentHash& other);
  Hash128 Digest() const;
  // The bytes hashed so far.
  std::uint64_t size() const { return size_; }

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::uint64_t size_ = 0;
};

}  // namespace vantomir
