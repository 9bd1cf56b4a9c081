// The files that list the input formats by hand agree with the table of input formats, and so
// does what the command-line tool prints. A format added to the table makes these tests name
// each file that does not list it yet.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/run_program.h"
#include "imageio/input_formats.h"
#include "platform/file_io.h"

namespace tl {
namespace {

namespace fs = std::filesystem;

// Two parent_path steps go up two folders, so a data folder root/x/y gives root. The macro's value
// needs to end without a slash, because parent_path would spend one step on removing it.
const fs::path kSource = fs::path(TL_TEST_DATA_DIR).parent_path().parent_path();

// Runs of spaces and line ends become one space, so that a list may be wrapped anywhere.
std::string Flattened(const std::string& text) {
    std::string flat;
    for (const char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        // White space at the start is dropped because flat is still empty, while a run at the end
        // leaves one space: " a \n b " becomes "a b ".
        if (!space)
            flat += c;
        else if (!flat.empty() && flat.back() != ' ')
            flat += ' ';
    }
    return flat;
}

std::string SourceText(const std::string& file) {
    // The bytes are taken over unchanged, line ends included, so a caller that compares text
    // across wrapped lines has to flatten it first.
    const Bytes bytes = ReadFileBytes((kSource / file).string());
    return std::string(bytes.begin(), bytes.end());
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // The search goes on one character after the start of the last match, so overlapping matches
    // count too: "aa" occurs twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(InputFormatLists, TheStaticFilesNameExactlyTheTablesFormats) {
    const std::string either = InputFormatNames("or"), all = InputFormatNames("and");
    struct Place {
        const char* file;
        std::string phrase;
    };
    // README.md appears twice because it holds the list in two wordings, one joined with "or" and
    // one with "and". The fixed words on both sides of a list matter: with them, a file that names
    // one format too many fails just like a file that lacks one.
    const std::vector<Place> places = {
        {"README.md", "Edit > Add Sprite Layer (" + either + " files, several at once)"},
        {"README.md", "a folder given as an image means its " + all + " files, known by their first bytes"},
        {"doc/guide/index.html", "<p>Tessaloom reads " + all + " files."},
        {"data/org.tessaloom.Tessaloom.metainfo.xml", "<li>Add " + all + " pictures;"},
    };
    for (const Place& place : places) {
        // The file's text is flattened and the phrase is not, so a phrase must be written with
        // single spaces to be found.
        EXPECT_NE(Flattened(SourceText(place.file)).find(place.phrase), std::string::npos)
            << place.file << " should say: " << place.phrase;
    }
}

TEST(InputFormatLists, TheToolsHelpNamesTheTablesFormats) {
    const std::string phrase = "IMAGE can be a folder: its " + InputFormatNames("and") + " files (known by";
    const std::vector<std::vector<std::string>> helps = {
        {"--help"}, {"build", "--help"}, {"update", "--help"}};
    for (const std::vector<std::string>& arguments : helps) {
        const test::RunResult run = test::RunProgram(fs::temp_directory_path(), arguments);
        EXPECT_EQ(run.status, 0);
        // The help may wrap its lines anywhere, so it is flattened like the files above.
        EXPECT_NE(Flattened(run.out).find(phrase), std::string::npos)
            << "tessaloom-cli " << arguments.front() << " should say: " << phrase;
    }
}

// build's and update's images are completed with the table's extensions.
TEST(InputFormatLists, BashCompletionOffersTheTablesExtensions) {
    std::string extensions;
    for (const InputFormat& format : InputFormats()) {
        for (const std::string_view extension : format.extensions) {
            // The bar goes in front of each extension but the first, so "png" and "jpg" would give
            // "png|jpg". The completion file has to keep the table's order.
            if (!extensions.empty()) extensions += '|';
            extensions += extension;
        }
    }
    const std::string pattern = "_filedir '@(" + extensions + ")'";
    // The count must be exactly two, one for each command. This text is not flattened, so the
    // pattern has to stand on one line there, with the same spacing.
    EXPECT_EQ(Occurrences(SourceText("data/tessaloom-cli.bash-completion"), pattern), 2u)
        << "data/tessaloom-cli.bash-completion should complete build's and update's images with " << pattern;
}

TEST(InputFormatLists, EachFormatHasASeededFuzzTarget) {
    for (const InputFormat& format : InputFormats()) {
        // One name serves for both the source file and the seed folder: the key "png" leads to
        // decode_png_fuzzer.cpp and corpus/decode_png_fuzzer.
        const std::string target = "decode_" + InputFormatKey(format) + "_fuzzer";
        EXPECT_TRUE(fs::is_regular_file(kSource / "fuzz" / (target + ".cpp")))
            << "fuzz/" << target << ".cpp is missing (three lines, as fuzz/decode_png_fuzzer.cpp)";
        const fs::path seeds = kSource / "fuzz" / "corpus" / target;
        // is_directory has to come first: is_empty throws for a path that does not exist, and the
        // message about missing seeds would be lost.
        EXPECT_TRUE(fs::is_directory(seeds) && !fs::is_empty(seeds))
            << seeds << " holds no seeds (fuzz/make_corpus.sh makes them from the fixtures)";
    }
}

}  // namespace
}  // namespace tl
