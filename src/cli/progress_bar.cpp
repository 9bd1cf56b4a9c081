/*
 * Draws a text bar over itself by starting each drawing with a carriage return. The public methods
 * and the constructor take mutex_ before calling Draw, which relies on that and does not lock.
 */
#include "cli/progress_bar.h"

#include <string>

namespace tl::cli {
namespace {

constexpr std::size_t kBarWidth = 40;

}  // namespace

ProgressBar::ProgressBar(std::ostream& out, std::size_t total) : out_(out), total_(total == 0 ? 1 : total) {
    std::lock_guard lock(mutex_);
    Draw();
}

void ProgressBar::Advance() {
    std::lock_guard lock(mutex_);
    if (done_ < total_) ++done_;
    // With 1000 files this redraws once every 10, when the whole percentage moves.
    if (done_ * 100 / total_ != drawnPercent_ || done_ == total_) Draw();
}

void ProgressBar::Clear() {
    std::lock_guard lock(mutex_);
    if (!shown_) return;
    out_ << '\r' << std::string(kBarWidth + 40, ' ') << '\r' << std::flush;
    shown_ = false;
}

void ProgressBar::Draw() {
    const std::size_t filled = done_ * kBarWidth / total_;
    drawnPercent_ = done_ * 100 / total_;
    out_ << "\rLoading images [" << std::string(filled, '#') << std::string(kBarWidth - filled, '.') << "] "
         << done_ << '/' << total_ << std::flush;
    shown_ = true;
}

}  // namespace tl::cli
