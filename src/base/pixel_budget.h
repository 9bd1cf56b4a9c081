#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace tl {

// Every image on its own is bounded by kMaxImagePixels, but a handful of tiny files can each
// claim that much; this bounds what one build, one opened project or one document holds in all.
inline constexpr std::int64_t kMaxSheetPixels = 512LL * 1024 * 1024;

// Pixels that the images of one sheet may still take. Safe to share between threads.
class PixelBudget {
public:
    explicit PixelBudget(std::int64_t alreadyTaken = 0, std::int64_t limit = kMaxSheetPixels)
        : taken_(alreadyTaken), limit_(limit) {}
    PixelBudget(const PixelBudget&) = delete;
    PixelBudget& operator=(const PixelBudget&) = delete;

    // Takes pixels, or nothing and returns false when they would go past the limit.
    bool TryTake(std::int64_t pixels);
    void GiveBack(std::int64_t pixels);
    std::int64_t limit() const { return limit_; }

private:
    std::atomic<std::int64_t> taken_;
    const std::int64_t limit_;
};

// While one lives, the image decoded on this thread takes its pixels from the budget as soon as
// its size is known, before its pixels are allocated. Decoders take from the innermost scope of
// their thread.
class ImagePixelScope {
public:
    explicit ImagePixelScope(PixelBudget& budget);
    // Gives back what was taken unless Keep was called, so a failed decode costs nothing.
    ~ImagePixelScope();
    ImagePixelScope(const ImagePixelScope&) = delete;
    ImagePixelScope& operator=(const ImagePixelScope&) = delete;

    // Makes sure the image holds pixels of the budget (a decoder may announce its size more than
    // once). Throws tl::Error naming the file when the budget has not that many left.
    void Take(std::int64_t pixels, const std::string& nameForErrors);
    // The image is kept: its pixels stay taken.
    void Keep() { kept_ = true; }

    // For the decoders: Take on this thread's scope, if there is one.
    static void TakeOnThisThread(std::int64_t pixels, const std::string& nameForErrors);

private:
    PixelBudget& budget_;
    ImagePixelScope* outer_;
    std::int64_t taken_ = 0;
    bool kept_ = false;
};

}  // namespace tl
