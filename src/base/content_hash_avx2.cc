// XXH3's update built for AVX2, which ContentHash takes where the CPU has it:
// it hashes a log three times as fast as the SSE2 build. Nothing else is
// built here, so that no function made for AVX2 can stand in for one that
// other files share.
#include <stddef.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace vantomir {

void HashUpdateAvx2(void* state, const void* data, size_t size) {
  XXH3_128bits_update(static_cast<XXH3_state_t*>(state), data, size);
}

}  // namespace vantomir
