#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "base/bytes.h"
#include "base/work_progress.h"

class QWidget;

namespace tl {

// How long a job runs before its progress window appears; quick jobs never show one.
inline constexpr int kProgressWindowDelayMs = 400;

// Runs work on a worker of the pool while the window stays responsive, and shows a progress
// window (object name "ProgressBox", caption title) with a Cancel button once the work has
// taken delayMs. Returns the work's bytes, or nothing when the user cancelled, also when the
// work had just finished: a cancelled save writes nothing. A failure of the work is rethrown
// here, on the caller's thread.
std::optional<Bytes> RunWithProgress(QWidget* parent, const QString& title,
                                     const std::function<Bytes(ProgressSpan)>& work,
                                     int delayMs = kProgressWindowDelayMs);

}  // namespace tl
