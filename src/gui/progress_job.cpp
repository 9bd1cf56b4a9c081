#include "gui/progress_job.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <climits>
#include <exception>

#include "platform/parallel.h"

namespace tl {
namespace {

constexpr int kSteps = 1000;
constexpr int kPollMs = 40;

// While the work runs, the windows may not start other work or go away: clicks, keys and
// close requests reach the progress window only.
class OnlyProgressWindow : public QObject {
public:
    explicit OnlyProgressWindow(const QWidget& window) : window_(window) { qApp->installEventFilter(this); }
    ~OnlyProgressWindow() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Wheel:
            case QEvent::Close: {
                const auto* widget = qobject_cast<const QWidget*>(watched);
                return widget && widget->window() != &window_;
            }
            case QEvent::Shortcut: {
                // Shortcuts go to actions, which belong to no window of their own.
                const auto* widget = qobject_cast<const QWidget*>(watched);
                return !widget || widget->window() != &window_;
            }
            default:
                return false;
        }
    }

private:
    const QWidget& window_;
};

}  // namespace

std::optional<Bytes> RunWithProgress(QWidget* parent, const QString& title,
                                     const std::function<Bytes(ProgressSpan)>& work, int delayMs) {
    WorkProgress progress;
    Bytes result;

    QProgressDialog window(title, QStringLiteral("Cancel"), 0, kSteps, parent);
    window.setObjectName(QStringLiteral("ProgressBox"));
    window.setWindowTitle(title);
    window.setWindowModality(Qt::WindowModal);
    // Shown by our own timer, not by the window's estimate of the time left.
    window.setMinimumDuration(INT_MAX);
    window.setAutoClose(false);
    window.setAutoReset(false);
    window.setMinimumWidth(360);  // room for the file name in the caption
    QObject::connect(&window, &QProgressDialog::canceled, &window, [&] {
        progress.Cancel();
        window.setLabelText(QStringLiteral("Cancelling..."));
    });

    const OnlyProgressWindow guard(window);
    // On one of the pool's workers, never on this thread: the windows go on painting meanwhile.
    BackgroundTask task = RunInBackground([&] { result = work(ProgressSpan(&progress)); });
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!progress.Cancelled()) window.setValue(int(progress.Fraction() * kSteps));
        if (task.Done()) loop.quit();
    });
    QTimer showTimer;
    showTimer.setSingleShot(true);
    QObject::connect(&showTimer, &QTimer::timeout, &window, [&] {
        if (!task.Done()) window.show();
    });

    poll.start();
    showTimer.start(delayMs);
    loop.exec();
    std::exception_ptr failure;
    try {
        task.Wait();
    } catch (...) {
        failure = std::current_exception();
    }
    window.hide();

    if (progress.Cancelled()) return std::nullopt;
    if (failure) std::rethrow_exception(failure);
    return result;
}

}  // namespace tl
