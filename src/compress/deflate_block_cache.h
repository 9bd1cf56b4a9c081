#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "base/bytes.h"

namespace tl {

// Compressed blocks of the parallel deflate kept from one writing to the next. A block's bytes
// depend only on its input, the 32 KiB before it and the settings, so a stream that differs from
// the last one in a few places (a sheet after one icon changed) takes the others from here: the
// same bytes, without compressing them again. Blocks not asked for in a round are let go at its
// end. Safe to use from several threads.
class DeflateBlockCache {
public:
    struct Key {
        std::uint64_t low = 0, high = 0;  // 128-bit hash of everything the block's bytes depend on
        auto operator<=>(const Key&) const = default;
    };

    std::optional<Bytes> Find(const Key& key);
    void Store(const Key& key, Bytes compressed);
    // Lets go of every block that no Find or Store named since the last call.
    void EndRound();
    std::size_t size();

private:
    std::mutex lock_;
    std::map<Key, std::pair<Bytes, bool>> blocks_;  // compressed bytes, used this round
};

// The cache the parallel deflate uses, or null (the default: every block is compressed). For a
// long-running process that writes similar files again and again.
void SetDeflateBlockCache(DeflateBlockCache* cache);
DeflateBlockCache* CurrentDeflateBlockCache();

}  // namespace tl
