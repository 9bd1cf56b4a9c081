#include "cli/watch_session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <set>
#include <sstream>

#include "base/error.h"
#include "base/pixel_budget.h"
#include "cli/image_inputs.h"
#include "compress/deflate_block_cache.h"
#include "imageio/image_decoder.h"
#include "model/add_sprites.h"
#include "platform/file_watcher.h"
#include "platform/parallel.h"
#include "platform/safe_save.h"

namespace tl::cli {
namespace {

namespace fs = std::filesystem;

// Long enough for an editor's save in several steps, short enough to feel at once.
constexpr std::chrono::milliseconds kQuietTime{150};

std::string AbsolutePath(const std::string& path) { return fs::absolute(path).lexically_normal().string(); }

std::string FolderOf(const std::string& absolutePath) {
    return fs::path(absolutePath).parent_path().string();
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

std::string ClockTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::ostringstream text;
    text << std::put_time(&local, "%H:%M:%S");
    return text.str();
}

std::string Seconds(std::chrono::steady_clock::duration elapsed) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(2) << std::chrono::duration<double>(elapsed).count() << " s";
    return text.str();
}

}  // namespace

WatchedBuild::WatchedBuild(const CliOptions& options, const Console& console)
    : options_(options), console_(console), arguments_(options.images) {
    if (options_.pipeline.filesFrom == "-") {
        std::istream& in = console.in ? *console.in : std::cin;
        const std::vector<std::string> listed = CollectImageInputs({}, "-", in);
        arguments_.insert(arguments_.end(), listed.begin(), listed.end());
        options_.pipeline.filesFrom.clear();
    }
    for (const auto& [kind, file] : options_.outputs.files) {
        if (file != kStandardOutput) outputTargets_.push_back(AbsolutePath(ResolveSaveTarget(file)));
    }
    if (options_.command == Command::Render) {
        files_ = {AbsolutePath(options_.projectPath)};
    } else {
        std::vector<std::string> images;
        try {
            images = CollectImageInputs(arguments_, options_.pipeline.filesFrom, std::cin);
        } catch (const Error&) {
            // The first rebuild says what is wrong; the files named so far are still watched.
        }
        CollectWatched(images);
    }
}

void WatchedBuild::CollectWatched(const std::vector<std::string>& images) {
    files_.clear();
    folders_.clear();
    for (const std::string& image : images) files_.push_back(AbsolutePath(image));
    for (const std::string& argument : arguments_) {
        std::error_code error;
        if (fs::is_directory(argument, error)) {
            folders_.push_back(AbsolutePath(argument));
        } else {
            files_.push_back(AbsolutePath(argument));  // a file missing now may come
        }
    }
    if (!options_.pipeline.filesFrom.empty()) files_.push_back(AbsolutePath(options_.pipeline.filesFrom));
}

bool WatchedBuild::Concerns(const std::string& path) const {
    if (Contains(outputTargets_, path)) return false;
    if (Contains(files_, path)) return true;
    const std::string name = fs::path(path).filename().string();
    if (name.empty() || name.front() == '.') return false;  // hidden files, our temporaries among them
    return Contains(folders_, FolderOf(path));
}

void WatchedBuild::Forget(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) pictures_.erase(path);
}

RebuildSummary WatchedBuild::Rebuild() {
    if (options_.command == Command::Render) {
        SheetDocument document = OpenProject(options_.projectPath);
        PrepareStylesheet(document, options_.outputs);
        WriteOutputs(document, options_.outputs);
        return {};
    }
    const std::vector<std::string> images =
        CollectImageInputs(arguments_, options_.pipeline.filesFrom, std::cin);
    CollectWatched(images);

    // The pictures not kept from before are decoded side by side; the first failure in the
    // order of the images is the one reported, as a plain build reports it.
    std::vector<std::string> keys(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) keys[i] = AbsolutePath(images[i]);
    std::vector<std::size_t> missing;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (!pictures_.count(keys[i]) && seen.insert(keys[i]).second) missing.push_back(i);
    }
    std::vector<RgbaImage> decoded(missing.size());
    std::vector<std::exception_ptr> failures(missing.size());
    PixelBudget budget;
    ParallelFor(missing.size(), [&](std::size_t m) {
        try {
            ImagePixelScope scope(budget);
            decoded[m] = LoadImageFile(images[missing[m]]);
            scope.Keep();
        } catch (...) {
            failures[m] = std::current_exception();
        }
    });
    // What was decoded is kept even when another file fails, so that fixing it costs one decode.
    for (std::size_t m = 0; m < missing.size(); ++m) {
        if (!failures[m]) pictures_[keys[missing[m]]] = std::move(decoded[m]);
    }
    for (std::size_t m = 0; m < missing.size(); ++m) {
        if (failures[m]) std::rethrow_exception(failures[m]);
    }

    // Pictures of files no longer among the inputs are let go.
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        it = Contains(keys, it->first) ? std::next(it) : pictures_.erase(it);
    }

    SheetDocument document = NewSheet(options_.sheet);
    std::size_t next = 0;
    AddSpritesFromFiles(document, images, [&](const std::string&) { return pictures_.at(keys[next++]); });
    if (options_.arrange.usePacker) Arrange(document, options_.arrange);
    PrepareStylesheet(document, options_.outputs);
    WriteOutputs(document, options_.outputs);
    return {images.size(), missing.size()};
}

int RunWatch(const CliOptions& options, const Console& console) {
    WatchedBuild build(options, console);
    FileWatcher watcher;
    // A sheet after one change differs in a few places; the rest of its compressed image is kept.
    DeflateBlockCache compressedBlocks;
    SetDeflateBlockCache(&compressedBlocks);
    // Watches go up before each build, so a change made while it runs is seen afterwards
    // rather than lost; a rebuild may find new files to watch.
    const auto watchInputs = [&] {
        for (const std::string& folder : build.WatchedFolders()) watcher.WatchFolder(folder);
        for (const std::string& file : build.WatchedFiles()) {
            try {
                watcher.WatchFileFolder(file);
            } catch (const Error& e) {
                console.err << "tessaloom-cli: " << e.what() << "\n" << std::flush;
            }
        }
    };
    watchInputs();
    bool first = true;
    for (;;) {
        const auto start = std::chrono::steady_clock::now();
        try {
            const RebuildSummary summary = build.Rebuild();
            std::ostringstream line;
            line << ClockTime() << (first ? " built" : " rebuilt") << " in "
                 << Seconds(std::chrono::steady_clock::now() - start);
            if (options.command == Command::Build)
                line << " (" << summary.decoded << " of " << summary.images << " images decoded)";
            console.out << line.str() << "\n" << std::flush;
        } catch (const std::exception& e) {
            console.err << "tessaloom-cli: " << ClockTime() << " " << e.what()
                        << "; the outputs stay as they were, still watching\n"
                        << std::flush;
        }
        first = false;
        compressedBlocks.EndRound();
        watchInputs();
        const std::set<std::string> changed =
            watcher.WaitForChanges(kQuietTime, [&](const std::string& path) { return build.Concerns(path); });
        build.Forget(std::vector<std::string>(changed.begin(), changed.end()));
    }
}

}  // namespace tl::cli
