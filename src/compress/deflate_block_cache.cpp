/*
 * Holds compressed blocks under one mutex, each with a flag that Find and Store set and EndRound
 * tests and clears. The process-wide pointer is a separate atomic that does not own its cache, so
 * the cache must outlive its use.
 */
#include "compress/deflate_block_cache.h"

#include <atomic>

namespace tl {
namespace {

std::atomic<DeflateBlockCache*> currentCache{nullptr};

}  // namespace

std::optional<Bytes> DeflateBlockCache::Find(const Key& key) {
    const std::lock_guard hold(lock_);
    const auto found = blocks_.find(key);
    if (found == blocks_.end()) return std::nullopt;
    found->second.second = true;
    // Returns a copy made under the lock, so a later EndRound can erase the entry without
    // affecting the caller.
    return found->second.first;
}

void DeflateBlockCache::Store(const Key& key, Bytes compressed) {
    const std::lock_guard hold(lock_);
    blocks_[key] = {std::move(compressed), true};
}

void DeflateBlockCache::EndRound() {
    const std::lock_guard hold(lock_);
    for (auto it = blocks_.begin(); it != blocks_.end();) {
        if (!it->second.second) {
            it = blocks_.erase(it);
        } else {
            it->second.second = false;
            ++it;
        }
    }
}

std::size_t DeflateBlockCache::size() {
    const std::lock_guard hold(lock_);
    return blocks_.size();
}

void SetDeflateBlockCache(DeflateBlockCache* cache) { currentCache.store(cache); }

DeflateBlockCache* CurrentDeflateBlockCache() { return currentCache.load(); }

}  // namespace tl
