// Adding image files through the desktop window's Add Sprite Layer, against `tessaloom-cli
// build --css` on the same files, in one run.
//
//   window_add_bench [--runs N] [--factor F] [--plus S] CLI IMAGE...
//
// Each round times the command-line tool as a process, then a fresh main window (shown, on
// whatever platform Qt runs on; offscreen when none is set) from Add Sprite Layer until the
// window has painted the result. The medians of the rounds are compared: the window's time
// should be at most F x the tool's time plus S seconds. The rounds alternate, so that both see
// the same load of a busy machine.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/user_interaction.h"
#include "gui/sprites_form.h"
#include "platform/heap_on_large_pages.h"

extern char** environ;

namespace {

// Answers every dialog at once: New with its defaults, the open dialog with the files.
class BenchInteraction : public tl::UserInteraction {
public:
    explicit BenchInteraction(std::vector<std::string> files) : files_(std::move(files)) {}
    int RunModal(QDialog&) override { return QDialog::Accepted; }
    std::optional<std::vector<std::string>> ChooseFilesToOpen(const tl::FileDialogRequest&) override {
        return files_;
    }
    std::optional<std::string> ChooseFileToSave(const tl::FileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<std::uint32_t> ChooseColour(std::uint32_t) override { return std::nullopt; }
    tl::Answer AskYesNoCancel(const std::string&, const std::string&) override { return tl::Answer::No; }
    void ShowMessage(const std::string&, const std::string& text, tl::MessageIcon) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    bool ReportError(const std::string& message) override {
        std::fprintf(stderr, "error: %s\n", message.c_str());
        failed = true;
        return true;
    }
    void SetClipboardText(const std::string&) override {}
    void OpenDocument(const std::string&) override {}
    void OpenAddress(const std::string&) override {}
    void StartCalculator() override {}

    bool failed = false;

private:
    std::vector<std::string> files_;
};

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double TimeCli(const std::string& cli, const std::string& css, const std::vector<std::string>& files) {
    std::vector<std::string> arguments{cli, "build", "--css", css};
    arguments.insert(arguments.end(), files.begin(), files.end());
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, cli.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", cli.c_str());
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = SecondsSince(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s build failed\n", cli.c_str());
        std::exit(1);
    }
    return seconds;
}

double TimeWindow(const std::vector<std::string>& files) {
    BenchInteraction ui(files);
    tl::TMainForm form(ui);
    form.show();
    form.MakeNew->trigger();
    QApplication::processEvents();
    const Clock::time_point start = Clock::now();
    form.InsertLayer->trigger();
    // What the user waits for ends with the window painted.
    QApplication::processEvents();
    const double seconds = SecondsSince(start);
    if (ui.failed || form.Document().SpriteCount() != int(files.size())) {
        std::fprintf(stderr, "the window added %d of %zu files\n", form.Document().SpriteCount(),
                     files.size());
        std::exit(1);
    }
    return seconds;
}

struct Arguments {
    int runs = 5;
    double factor = 1.0;
    double plus = 0.0;
    std::string cli;
    std::vector<std::string> files;
};

Arguments Read(int argc, char** argv) {
    Arguments a;
    int i = 1;
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
        const std::string option = argv[i];
        if (option == "--runs") {
            a.runs = std::max(1, std::atoi(argv[i + 1]));
        } else if (option == "--factor") {
            a.factor = std::atof(argv[i + 1]);
        } else if (option == "--plus") {
            a.plus = std::atof(argv[i + 1]);
        } else {
            break;
        }
    }
    if (i + 1 >= argc) {
        std::fprintf(stderr, "usage: window_add_bench [--runs N] [--factor F] [--plus S] CLI IMAGE...\n");
        std::exit(2);
    }
    a.cli = argv[i++];
    a.files.assign(argv + i, argv + argc);
    return a;
}

}  // namespace

int main(int argc, char** argv) {
    // As the desktop program starts.
    tl::StartHeapOnLargePages(std::size_t(256) << 20);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    const Arguments a = Read(argc, argv);
    const std::string css =
        (std::filesystem::temp_directory_path() / ("tl-window-add-" + std::to_string(::getpid()) + ".css"))
            .string();

    std::vector<double> cli, window;
    for (int round = 0; round < a.runs; ++round) {
        cli.push_back(TimeCli(a.cli, css, a.files));
        window.push_back(TimeWindow(a.files));
    }
    std::filesystem::remove(css);

    const double c = Median(cli), w = Median(window);
    const double limit = a.factor * c + a.plus;
    std::printf(
        "%zu files, median of %d rounds: window %.3f s, tessaloom-cli build --css %.3f s, "
        "ratio %.2f; target <= %.2f x cli + %.2f s = %.3f s: %s\n",
        a.files.size(), a.runs, w, c, w / c, a.factor, a.plus, limit, w <= limit ? "ok" : "MISSED");
    return 0;
}
