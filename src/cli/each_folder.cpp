/*
 * Makes a sheet from each sub-folder of a source folder and puts the files of all of them in place
 * together. Each folder goes through the same steps: name its outputs, find its images, build the
 * sheet, arrange it if asked, stage the files. StageOutputs works in the SaveGroup open on this
 * thread, so the group has to exist before the loop, and an error in one folder leaves the loop
 * before Commit is reached.
 */
#include "cli/each_folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/error.h"
#include "cli/image_inputs.h"
#include "model/natural_order.h"
#include "platform/safe_save.h"

namespace tl::cli {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> SubFolders(const std::string& source) {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator entries(source, error);
    if (error) throw Error(FileMessage(source, "cannot read the folder: " + error.message()));
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error) throw Error(FileMessage(source, "cannot read the folder: " + error.message()));
        const std::string name = entries->path().filename().string();
        std::error_code typeError;
        // Links to folders count, as is_directory follows them; an entry whose type cannot be
        // found out is passed over.
        if (!name.empty() && name.front() != '.' && fs::is_directory(entries->path(), typeError))
            names.push_back(name);
    }
    if (names.empty()) throw Error(FileMessage(source, "the folder holds no sub-folder to make a sheet of"));
    // A directory is listed in no particular order, so sorting fixes the order in which the sheets
    // are made.
    std::sort(names.begin(), names.end(), NaturalLess);
    return names;
}

}  // namespace

void BuildEachFolder(const CliOptions& options, const Console& console) {
    const PipelineOptions& pipeline = options.pipeline;
    const std::vector<std::string> folders = SubFolders(pipeline.eachFolder);
    std::error_code error;
    fs::create_directories(pipeline.outDir, error);
    if (error) throw Error(FileMessage(pipeline.outDir, "cannot make the folder: " + error.message()));

    SaveGroup group;
    for (const std::string& name : folders) {
        // A fresh copy for each folder, since the file names are overwritten with ones made from
        // the folder's name and the output kind.
        OutputOptions outputs = options.outputs;
        for (auto& [kind, file] : outputs.files) file = EachFolderOutputFile(pipeline.outDir, name, kind);
        const std::string folder = (fs::path(pipeline.eachFolder) / name).string();
        const std::vector<std::string> images = ImageFilesInFolder(folder);
        SheetDocument document = BuildSheet(options.sheet, images, console, options.outputs.style,
                                            std::vector<char>(images.size(), 1));
        if (options.arrange.usePacker) Arrange(document, options.arrange);
        StageOutputs(document, outputs);
    }
    group.Commit();
}

}  // namespace tl::cli
