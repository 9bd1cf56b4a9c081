#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "base/rgba_image.h"
#include "cli/cli_options.h"
#include "cli/cli_runner.h"

namespace tl::cli {

// What one rebuild did, for its line.
struct RebuildSummary {
    std::size_t images = 0;   // pictures in the sheet
    std::size_t decoded = 0;  // of them decoded again
};

// The outputs of build or render made again and again from the same options. Build keeps every
// decoded picture, so that after a change only the changed files are decoded again.
class WatchedBuild {
public:
    // For build: the list given with --files-from - is read from the console's input here, once.
    WatchedBuild(const CliOptions& options, const Console& console);

    // Makes and writes every output, all or none. Throws tl::Error with every output as it was.
    RebuildSummary Rebuild();

    // The pictures of these files (absolute paths) are decoded again by the next Rebuild.
    void Forget(const std::vector<std::string>& paths);

    // The files whose change calls for a rebuild: the images (or the project), the list file;
    // and the folders given as inputs, where any new image counts.
    const std::vector<std::string>& WatchedFiles() const { return files_; }
    const std::vector<std::string>& WatchedFolders() const { return folders_; }
    // Whether a change of this path (absolute) calls for a rebuild.
    bool Concerns(const std::string& path) const;

private:
    void CollectWatched(const std::vector<std::string>& images);

    CliOptions options_;
    Console console_;
    std::vector<std::string> arguments_;  // build's images and folders, with a list from stdin
    std::vector<std::string> files_;
    std::vector<std::string> folders_;
    std::vector<std::string> outputTargets_;     // never a reason to rebuild, even in a watched folder
    std::map<std::string, RgbaImage> pictures_;  // by absolute path
};

// Runs build --watch or render --watch until a signal ends the process.
int RunWatch(const CliOptions& options, const Console& console);

}  // namespace tl::cli
