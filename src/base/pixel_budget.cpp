/*
 * Counts pixels against a shared limit and ties what a decode takes to a scope on its thread.
 * Scopes nest through outer_, so they must end in reverse order, on the thread that made them.
 */
#include "base/pixel_budget.h"

#include "base/error.h"

namespace tl {
namespace {

thread_local ImagePixelScope* currentScope = nullptr;

}  // namespace

bool PixelBudget::TryTake(std::int64_t pixels) {
    std::int64_t taken = taken_.load();
    do {
        // Subtracting avoids overflow in the sum; a failed exchange reloads taken, so the limit is
        // tested again.
        if (pixels > limit_ - taken) return false;
    } while (!taken_.compare_exchange_weak(taken, taken + pixels));
    return true;
}

void PixelBudget::GiveBack(std::int64_t pixels) { taken_.fetch_sub(pixels); }

ImagePixelScope::ImagePixelScope(PixelBudget& budget) : budget_(budget), outer_(currentScope) {
    currentScope = this;
}

ImagePixelScope::~ImagePixelScope() {
    currentScope = outer_;
    if (!kept_) budget_.GiveBack(taken_);
}

void ImagePixelScope::Take(std::int64_t pixels, const std::string& nameForErrors) {
    if (pixels <= taken_) return;
    // Only growth is charged: after 100 pixels, a Take of 150 asks for 50.
    if (!budget_.TryTake(pixels - taken_)) {
        throw Error(FileMessage(
            nameForErrors, "its " + std::to_string(pixels) + " pixels would take the sheet's images past " +
                               std::to_string(budget_.limit() / (1024 * 1024)) + " million pixels in all"));
    }
    taken_ = pixels;
}

void ImagePixelScope::TakeOnThisThread(std::int64_t pixels, const std::string& nameForErrors) {
    if (currentScope) currentScope->Take(pixels, nameForErrors);
}

}  // namespace tl
