#pragma once

#include <atomic>

#include "base/error.h"

namespace tl {

// Long work stopped because its caller asked; nothing it would have written was written.
class WorkCancelled : public Error {
public:
    WorkCancelled() : Error("cancelled") {}
};

// How far a long piece of work (an optimised or palette image) has come, and the caller's
// wish to stop it. The work reports from any of its threads; the caller reads from its own.
class WorkProgress {
public:
    // 0 to 1; it never goes back.
    double Fraction() const { return fraction_.load(std::memory_order_relaxed); }
    void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

    void Reach(double fraction) {
        double seen = fraction_.load(std::memory_order_relaxed);
        while (fraction > seen &&
               !fraction_.compare_exchange_weak(seen, fraction, std::memory_order_relaxed)) {
        }
    }

private:
    std::atomic<double> fraction_{0};
    std::atomic<bool> cancelled_{false};
};

// A part of some work's progress: [from, to] of the whole. The empty one (no WorkProgress)
// reports nothing and is never cancelled, so code can report whether or not anyone listens.
class ProgressSpan {
public:
    ProgressSpan() = default;
    explicit ProgressSpan(WorkProgress* progress, double from = 0, double to = 1)
        : progress_(progress), from_(from), to_(to) {}

    // The part [a, b] of this span, each 0 to 1.
    ProgressSpan Part(double a, double b) const {
        return ProgressSpan(progress_, from_ + (to_ - from_) * a, from_ + (to_ - from_) * b);
    }
    // Reports fraction (0 to 1) of this span done; throws WorkCancelled if the caller asked to stop.
    void Reach(double fraction) const {
        if (!progress_) return;
        ThrowIfCancelled();
        progress_->Reach(from_ + (to_ - from_) * fraction);
    }
    // Reach for callbacks of C libraries, which no exception may cross: false when cancelled.
    bool ReportOrStop(double fraction) const noexcept {
        if (!progress_) return true;
        if (progress_->Cancelled()) return false;
        progress_->Reach(from_ + (to_ - from_) * fraction);
        return true;
    }
    void ThrowIfCancelled() const {
        if (progress_ && progress_->Cancelled()) throw WorkCancelled();
    }
    bool Cancelled() const { return progress_ && progress_->Cancelled(); }

private:
    WorkProgress* progress_ = nullptr;
    double from_ = 0, to_ = 1;
};

}  // namespace tl
