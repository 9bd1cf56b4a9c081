#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/rgba_image.h"

namespace tl {

// Decodes a list of image files on the pool's workers, ahead of one reader that takes them in
// their order. Reading stops at the first file that fails: files after it may already be in
// hand, but they are never handed out, and nothing waits for them. Destroying the read-ahead
// returns at once; a worker still decoding a later file finishes on its own and drops what it
// made.
//
// load is copied and may still run after the read-ahead is gone, so it must own whatever it
// uses. Its images share one pixel budget that starts at pixelsHeld (what the sheet holds
// already), so a file that would take the sheet past its limit is refused before it allocates.
class ImageReadAhead {
public:
    using Loader = std::function<RgbaImage(const std::string& path)>;

    ImageReadAhead(std::vector<std::string> paths, Loader load, std::int64_t pixelsHeld, unsigned threads);
    ~ImageReadAhead();
    ImageReadAhead(const ImageReadAhead&) = delete;
    ImageReadAhead& operator=(const ImageReadAhead&) = delete;

    std::size_t Count() const;
    // Files decoded or failed so far, in any order: what a progress bar shows.
    std::size_t Finished() const;
    // True once every file up to the first failure (or every file) is finished; waits at most
    // `wait` for that.
    bool WaitUntilSettled(std::chrono::milliseconds wait);
    // File index's image, waiting for it if need be; throws the file's own error. Each file is
    // taken once, in order, and never one after a failed file.
    RgbaImage Take(std::size_t index);

private:
    struct Shared;
    // Decodes the next file no one has begun; false when there is none to begin.
    static bool DecodeNext(Shared& shared);

    std::shared_ptr<Shared> shared_;
};

}  // namespace tl
