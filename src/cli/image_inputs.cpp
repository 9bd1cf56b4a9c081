/*
 * Turns the paths given as images, on the command line or in a list, into one flat list of files.
 * CollectImageInputs sends both sources through AppendExpanded, which looks up what each path is
 * in parallel and then, in the order given, puts a folder's images in the folder's place. Folders
 * are searched by content, with StartsLikeAnImage reading the first bytes of each file, whereas a
 * path named directly is passed on without such a test. The image list and the list of flags grow
 * together and must keep the same length.
 */
#include "cli/image_inputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <system_error>

#include "base/error.h"
#include "imageio/input_formats.h"
#include "model/natural_order.h"
#include "platform/file_io.h"
#include "platform/parallel.h"

namespace tl::cli {
namespace {

namespace fs = std::filesystem;

// A list longer than this is not a list of images.
constexpr std::uint64_t kMaxListBytes = 64ULL << 20;

// Any failure counts as "not an image": a file that cannot be opened or read is left out of its
// folder's images without a message.
bool StartsLikeAnImage(const fs::path& path) {
    // O_NONBLOCK matters if the path has become a pipe since the caller checked it: a plain open
    // for reading would wait until somebody writes to it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    std::array<std::uint8_t, kInputSignatureBytes> head{};
    const ssize_t got = ::read(fd, head.data(), head.size());
    ::close(fd);
    // Zero means an empty file and a negative value a failed read. A file shorter than the
    // signature buffer goes on, with only the bytes really read being compared.
    if (got <= 0) return false;
    return RecogniseInputFormat(ByteView(head.data(), static_cast<std::size_t>(got))) != nullptr;
}

// Other does not mean rejected: such a path still goes into the image list, with the flag 0.
enum class PathKind : char { Folder, RegularFile, Other };

// Uses stat and not lstat, so a link is judged by what it points to, and a link to a folder is
// expanded like the folder.
PathKind KindOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return PathKind::Other;  // its reader reports why
    if (S_ISDIR(st.st_mode)) return PathKind::Folder;
    return S_ISREG(st.st_mode) ? PathKind::RegularFile : PathKind::Other;
}

// Each folder among paths stands for the images in it. What each path is gets looked up side
// by side: a build step may name thousands of files, and each lookup walks the path.
void AppendExpanded(std::vector<std::string>& images, std::vector<char>& regularFiles,
                    const std::vector<std::string>& paths) {
    constexpr std::size_t kPathsPerTask = 64;
    // Sized before the tasks start, and each task writes only the elements of its own range, so
    // they need no lock.
    std::vector<PathKind> kinds(paths.size());
    // Rounds up: 130 paths give (130 + 63) / 64 = 3 tasks, for 0 to 63, 64 to 127 and 128 to 129,
    // the last cut short by the min. No paths give no task.
    ParallelFor((paths.size() + kPathsPerTask - 1) / kPathsPerTask, [&](std::size_t task) {
        const std::size_t end = std::min(paths.size(), (task + 1) * kPathsPerTask);
        for (std::size_t i = task * kPathsPerTask; i < end; ++i) kinds[i] = KindOf(paths[i]);
    });
    // Runs on one thread after all lookups are done, which keeps the images in the order of the
    // paths however the tasks were scheduled.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (kinds[i] == PathKind::Folder) {
            const std::vector<std::string> inFolder = ImageFilesInFolder(paths[i]);
            images.insert(images.end(), inFolder.begin(), inFolder.end());
            regularFiles.insert(regularFiles.end(), inFolder.size(), 1);
        } else {
            images.push_back(paths[i]);
            regularFiles.push_back(kinds[i] == PathKind::RegularFile ? 1 : 0);
        }
    }
}

// Accepts line ends with or without a carriage return, skips empty lines and takes a last line
// that has no newline: "a.png\r\n\nb.png" gives a.png and b.png. Blanks are kept, as they can be
// part of a file name.
std::vector<std::string> ListLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string ReadList(const std::string& filesFrom, std::istream& standardInput) {
    if (filesFrom != "-") {
        const Bytes bytes = ReadFileBytes(filesFrom, kMaxListBytes);
        return std::string(bytes.begin(), bytes.end());
    }
    std::string text;
    char buffer[65536];
    // The last block is usually short, which makes read fail although bytes arrived, so gcount is
    // asked too. With 70000 bytes, the first read fills 65536, the second fails with 4464 counted,
    // and the third counts 0 and ends the loop.
    while (standardInput.read(buffer, sizeof buffer) || standardInput.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(standardInput.gcount()));
        // Tested after each block, so endless input is stopped at most one buffer past the limit.
        if (text.size() > kMaxListBytes)
            throw Error("standard input: the list of images is larger than 64 MiB");
    }
    return text;
}

// Greedy wrapping of words into lines of at most kHelpWidth columns, the first indented by two
// spaces and the others to the column where the help's texts start.
std::string WrapHelpEntry(const std::string& text) {
    constexpr std::size_t kHelpWidth = 80, kTextColumn = 20;
    std::string wrapped, line = "  ";
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view word(text.data() + start, end - start);
        // The first condition stops a break while the line holds nothing but its indent, so a word
        // too wide for any line is still placed and no blank line comes before it. With 70
        // characters in the line, a word of 9 fits (70 + 1 + 9 = 80) and one of 10 moves down.
        if (line.size() > kTextColumn && line.size() + 1 + word.size() > kHelpWidth) {
            wrapped += line + "\n";
            line.assign(kTextColumn, ' ');
        } else if (line.back() != ' ') {
            line += ' ';
        }
        line += word;
        start = end + 1;
    }
    return wrapped + line + "\n";
}

}  // namespace

// Asks InputFormatNames for the formats, so this text follows the list of supported ones without
// an edit here.
std::string FolderInputHelp() {
    return WrapHelpEntry("IMAGE can be a folder: its " + InputFormatNames("and") +
                         " files (known by their content, not their names; hidden files skipped) in "
                         "natural name order (icon2 before icon10)");
}

std::vector<std::string> ImageFilesInFolder(const std::string& folder) {
    std::vector<std::pair<std::string, fs::path>> found;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) throw Error(FileMessage(folder, "cannot read the folder: " + error.message()));
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error) throw Error(FileMessage(folder, "cannot read the folder: " + error.message()));
        const fs::path& path = entries->path();
        std::string name = path.filename().string();
        if (name.empty() || name.front() == '.') continue;
        std::error_code typeError;
        if (!fs::is_regular_file(path, typeError)) continue;  // also refuses pipes before they are opened
        if (StartsLikeAnImage(path)) found.emplace_back(std::move(name), path);
    }
    if (found.empty())
        throw Error(FileMessage(folder, "the folder holds no " + InputFormatNames("or") + " image"));
    // Compares the bare names; the paths travel along in the pair and are what is returned.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return NaturalLess(a.first, b.first); });
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (const auto& entry : found) paths.push_back(entry.second.string());
    return paths;
}

// The arguments come before the list, whatever their order on the command line. With no arguments
// and no list the result is empty and no error is thrown, so that case is left to the caller.
std::vector<std::string> CollectImageInputs(const std::vector<std::string>& arguments,
                                            const std::string& filesFrom, std::istream& standardInput,
                                            std::vector<char>* regularFiles) {
    std::vector<std::string> images;
    std::vector<char> regular;
    AppendExpanded(images, regular, arguments);
    if (!filesFrom.empty()) {
        const std::vector<std::string> listed = ListLines(ReadList(filesFrom, standardInput));
        if (listed.empty()) {
            throw Error(
                FileMessage(filesFrom == "-" ? "standard input" : filesFrom, "the list names no image"));
        }
        AppendExpanded(images, regular, listed);
    }
    // Filled only once everything has been expanded, so an error on the way leaves the caller's
    // vector as it was.
    if (regularFiles) *regularFiles = std::move(regular);
    return images;
}

}  // namespace tl::cli
