#pragma once

#include <istream>
#include <string>
#include <vector>

namespace tl::cli {

// The image files a folder holds: regular files (links followed) whose first bytes are those of
// an image of a format of InputFormats(), whatever their names, in natural name order. Hidden
// files (our own temporaries among them) and sub-folders are skipped. Throws tl::Error naming
// the folder when it cannot be read or holds no image.
std::vector<std::string> ImageFilesInFolder(const std::string& folder);

// The --help entry that says what a folder given as an image stands for, naming the formats.
std::string FolderInputHelp();

// The images of a command line in order: each argument, or a folder's images in its place, then
// the lines of the list file (standard input for "-"), each one expanded the same way. Throws
// tl::Error naming the list or the folder.
// When given, regularFiles receives for each image whether a regular file was found there (a
// folder's images always are), for the reader to skip looking again before it opens the file.
std::vector<std::string> CollectImageInputs(const std::vector<std::string>& arguments,
                                            const std::string& filesFrom, std::istream& standardInput,
                                            std::vector<char>* regularFiles = nullptr);

}  // namespace tl::cli
