#pragma once

#include <cstddef>
#include <mutex>
#include <ostream>

namespace tl::cli {

// A one-line bar on a terminal, redrawn in place while files load. Safe to call from several
// threads. Draws only when the visible bar or count would change, so a large run does not
// flood the terminal.
class ProgressBar {
public:
    ProgressBar(std::ostream& out, std::size_t total);
    // Counts one more finished file.
    void Advance();
    // Removes the bar so that what follows starts on a clean line.
    void Clear();

private:
    void Draw();

    std::ostream& out_;
    std::size_t total_;
    std::size_t done_ = 0;
    std::size_t drawnPercent_ = 101;
    bool shown_ = false;
    std::mutex mutex_;
};

}  // namespace tl::cli
