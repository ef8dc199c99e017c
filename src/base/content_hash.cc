#include "base/content_hash.h"

#include <cstddef>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace vantomir {

namespace {

Hash128 FromXxh(XXH128_hash_t h) { return Hash128{h.low64, h.high64}; }

}  // namespace

#if defined(VANTOMIR_HASH_AVX2)
// content_hash_avx2.cc: the same update on the same state, for AVX2.
void HashUpdateAvx2(void* state, const void* data, std::size_t size);
#endif

struct ContentHash::State {
  XXH3_state_t xxh;
};

Hash128 HashOf(std::string_view bytes) { return FromXxh(XXH3_128bits(bytes.data(), bytes.size())); }

// The state asks for 64-byte alignment, which operator new gives it here.
ContentHash::ContentHash() : state_(new State) { XXH3_128bits_reset(&state_->xxh); }

ContentHash::~ContentHash() = default;

void ContentHash::Update(std::string_view bytes) {
#if defined(VANTOMIR_HASH_AVX2)
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  if (avx2) {
    HashUpdateAvx2(&state_->xxh, bytes.data(), bytes.size());
    size_ += bytes.size();
    return;
  }
#endif
  XXH3_128bits_update(&state_->xxh, bytes.data(), bytes.size());
  size_ += bytes.size();
}

void ContentHash::Reset() {
  XXH3_128bits_reset(&state_->xxh);
  size_ = 0;
}

void ContentHash::CopyFrom(const ContentHash& other) {
  XXH3_copyState(&state_->xxh, &other.state_->xxh);
  size_ = other.size_;
}

Hash128 ContentHash::Digest() const { return FromXxh(XXH3_128bits_digest(&state_->xxh)); }

}  // namespace vantomir
