#pragma once

#include <string>
#include <vector>

namespace tl::cli {

// Lets several output files appear together or not at all. Each output is first written by
// its usual writer to a file of the same name in a private folder beside its target (so
// writers that look at the extension see the same one); only when every output has been
// written are these files renamed over their targets. A failure on the way leaves every
// target as it was and removes the temporary files and folders.
class StagedOutputs {
public:
    StagedOutputs() = default;
    StagedOutputs(const StagedOutputs&) = delete;
    StagedOutputs& operator=(const StagedOutputs&) = delete;
    // Removes the temporary folders, and their files when the run was not committed.
    ~StagedOutputs();

    // Makes the temporary folder for target and returns the path where the writer is to
    // write. No file exists there unless keepExistingContent is true and target exists: then
    // the temporary file starts as a copy of target, for writers that update what is there
    // (archives). Throws tl::Error naming target when its folder cannot take the file.
    std::string Stage(const std::string& target, bool keepExistingContent);

    // Moves every staged file over its target. Throws tl::Error naming the target that failed.
    void Commit();

private:
    struct Entry {
        std::string target;
        std::string folder;
        std::string temporary;
    };
    std::vector<Entry> entries_;
    bool committed_ = false;
};

}  // namespace tl::cli
