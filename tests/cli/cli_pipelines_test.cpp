// Runs the real tessaloom-cli program as scripts and build steps use it: input folders and lists,
// update, several sheets in one run, watching, reproducible ZIP bytes and info --json.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "imageio/image_decoder.h"
#include "imageio/png_encoder.h"
#include "platform/file_io.h"
#include "project/project_file.h"
#include "run_program.h"

namespace tl {
namespace {

namespace fs = std::filesystem;
using test::ReadTextIfAny;
using test::RunningProgram;
using test::RunProgram;
using test::RunResult;
using test::RunSettings;

// Polls until done() holds or the time is up; a failing wait says so instead of hanging.
bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// What python3's own readers make of a file: prints of the script, which gets the path as
// sys.argv[1]; nothing when python3 is not there.
std::optional<std::string> PythonReads(const std::string& script, const std::string& path) {
    if (std::system("/usr/bin/python3 -c '' >/dev/null 2>&1") != 0) return std::nullopt;
    const std::string command = "/usr/bin/python3 -c '" + script + "' '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    ::pclose(pipe);
    return out;
}

std::size_t CountLines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class CliPipelines : public ::testing::Test {
protected:
    void SetUp() override {
        std::string folder = (fs::temp_directory_path() / "tl-cli-pipes-XXXXXX").string();
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        dir_ = folder;
        fs::create_directory(dir_ / "out");
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    void WriteImage(const std::string& name, const RgbaImage& image) const {
        fs::create_directories(fs::path(Path(name)).parent_path());
        WriteFileAtomically(Path(name), EncodePng(image));
    }
    void WriteText(const std::string& name, std::string_view text) const {
        fs::create_directories(fs::path(Path(name)).parent_path());
        WriteFileAtomically(Path(name), text);
    }
    std::vector<std::string> FilesIn(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    RunResult Run(const std::vector<std::string>& args, const std::string& stdinText = {},
                  const std::vector<std::string>& environment = {}) const {
        RunSettings settings;
        settings.stdinText = stdinText;
        settings.environment = environment;
        return RunProgram(dir_, args, settings);
    }

    nlohmann::json InfoJson(const std::string& project) const {
        const RunResult info = Run({"info", "--json", project});
        EXPECT_EQ(info.status, 0) << info.err;
        return nlohmann::json::parse(info.out);
    }
    // The sprites' names in order, from info --json.
    std::vector<std::string> SpriteNames(const std::string& project) const {
        std::vector<std::string> names;
        const nlohmann::json info = InfoJson(project);
        for (const auto& sprite : info["sprites"]) names.push_back(sprite["name"]);
        return names;
    }

    fs::path dir_;
};

RgbaImage Flat(int w, int h, std::uint8_t shade) { return RgbaImage(w, h, Rgba{shade, 20, 30, 255}); }

// A folder stands for its images by content (a PNG named .dat counts, a text file named .png
// does not), hidden files are skipped, and the order is the natural one.
TEST_F(CliPipelines, FoldersAndListFilesAreInputs) {
    WriteImage("art/icon10.png", Flat(3, 3, 1));
    WriteImage("art/Icon2.png", Flat(4, 4, 2));
    WriteImage("art/icon1.dat", Flat(5, 5, 3));
    WriteImage("art/.hidden.png", Flat(6, 6, 4));
    WriteText("art/notes.png", "not an image");
    fs::create_directory(dir_ / "art" / "sub");
    WriteImage("b.png", Flat(2, 2, 5));

    const RunResult folder = Run({"build", "--project", "out/f.tlp", "art", "b.png"});
    ASSERT_EQ(folder.status, 0) << folder.err;
    EXPECT_EQ(SpriteNames("out/f.tlp"), (std::vector<std::string>{"icon1", "Icon2", "icon10", "b"}));

    // Lines of a list, CR LF or LF, empty lines skipped; folders in it expand as well.
    WriteText("list.txt", "b.png\r\n\nart/icon10.png\n");
    const RunResult listed = Run({"build", "--files-from", "list.txt", "--project", "out/l.tlp", "b.png"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(SpriteNames("out/l.tlp"), (std::vector<std::string>{"b", "b", "icon10"}));

    const RunResult fromStdin = Run({"build", "--files-from", "-", "--project", "out/s.tlp"}, "art\nb.png\n");
    ASSERT_EQ(fromStdin.status, 0) << fromStdin.err;
    EXPECT_EQ(SpriteNames("out/s.tlp"), (std::vector<std::string>{"icon1", "Icon2", "icon10", "b"}));

    // Each failure names its cause and writes nothing.
    fs::create_directory(dir_ / "empty");
    WriteText("blank.txt", "\n\n");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } failures[] = {
        {{"build", "--css", "out/x.css", "empty"},
         "empty: the folder holds no BMP, PNG, JPEG, TIFF or GIF image"},
        {{"build", "--css", "out/x.css", "--files-from", "missing.txt"}, "missing.txt"},
        {{"build", "--css", "out/x.css", "--files-from", "blank.txt"}, "blank.txt: the list names no image"},
        {{"build", "--css", "out/x.css", "--files-from", "list.txt", "--files-from", "list.txt"},
         "given twice"},
    };
    for (const auto& failure : failures) {
        const RunResult run = Run(failure.args);
        EXPECT_NE(run.status, 0) << failure.message;
        EXPECT_NE(run.err.find(failure.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(Path("out/x.css")));
    }
}

// A project arranged by hand: update swaps pictures by image name (as the project stores it,
// letter case aside) and keeps everything else of those sprites.
TEST_F(CliPipelines, UpdateReplacesPicturesInPlaceAddsAndRemoves) {
    SheetDocument doc;
    doc.Pad = 3;
    doc.Class = "ic-";
    const char* names[] = {"home", "star", "home-copy", "gone"};
    const char* images[] = {"home.png", "star.png", "home.png", "gone.png"};
    for (int i = 0; i < 4; ++i) {
        const int index = doc.AddSprite(Flat(4, 4, std::uint8_t(10 * i)), images[i], names[i]);
        doc.MoveSprite(index, 40 - 10 * i, 7 * i);
    }
    doc.SetSpritePinned(1, true);
    SaveProjectFile(doc, Path("p.tlp"));
    const Bytes original = ReadFileBytes(Path("p.tlp"));

    WriteImage("new/HOME.PNG", Flat(9, 6, 200));
    WriteImage("new/extra.png", Flat(2, 3, 99));
    const RunResult updated = Run({"update", "p.tlp", "new/HOME.PNG", "new/extra.png", "--remove", "gone",
                                   "--project", "out/q.tlp", "--css", "out/q.css"});
    ASSERT_EQ(updated.status, 0) << updated.err;
    EXPECT_EQ(ReadFileBytes(Path("p.tlp")), original) << "--project writes elsewhere";

    SheetDocument reopened;
    OpenProjectFile(reopened, Path("out/q.tlp"), SheetSettings{});
    ASSERT_EQ(reopened.SpriteCount(), 4);
    const struct {
        std::string name, image;
        int x, y, width;
        bool pinned;
    } expected[] = {
        {"home", "home.png", 40, 0, 9, false},
        {"star", "star.png", 30, 7, 4, true},
        {"home-copy", "home.png", 20, 14, 9, false},  // every sprite of the image gets it
        {"extra", "extra.png", -1, -1, 2, false},     // placed as adding places it
    };
    for (int i = 0; i < 4; ++i) {
        const SpriteLayer& s = reopened.Sprite(i);
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(s.Name, expected[i].name);
        EXPECT_EQ(s.ImageName, expected[i].image);
        EXPECT_EQ(s.width(), expected[i].width);
        EXPECT_EQ(s.Pinned, expected[i].pinned);
        if (expected[i].x >= 0) {
            EXPECT_EQ(s.X, expected[i].x);
            EXPECT_EQ(s.Y, expected[i].y);
        }
    }
    EXPECT_EQ(reopened.Sprite(0).Image.at(0, 0), (Rgba{200, 20, 30, 255}));
    EXPECT_EQ(reopened.Pad, 3);
    EXPECT_EQ(reopened.Class, "ic-");
    EXPECT_NE(ReadTextIfAny(Path("out/q.css")).find(".ic-extra"), std::string::npos);

    // In place, with a sheet option; then failures leave the project byte for byte.
    const RunResult inPlace = Run({"update", "p.tlp", "--pad", "5", "--remove", "star"});
    ASSERT_EQ(inPlace.status, 0) << inPlace.err;
    EXPECT_EQ(SpriteNames("p.tlp"), (std::vector<std::string>{"home", "home-copy", "gone"}));
    EXPECT_EQ(InfoJson("p.tlp")["pad"], 5);
    const Bytes before = ReadFileBytes(Path("p.tlp"));
    WriteText("new/broken.png", "\x89PNG\r\n\x1a\n broken");
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"update", "p.tlp", "new/extra.png", "new/broken.png"},
             {"update", "p.tlp", "--remove", "nothing-of-that-name"},
             {"update", "p.tlp", "new/extra.png", "extra.png"},
         }) {
        const RunResult failed = Run(args);
        EXPECT_EQ(failed.status, 1) << args.back();
        EXPECT_FALSE(failed.err.empty());
        EXPECT_EQ(ReadFileBytes(Path("p.tlp")), before) << args.back();
    }
}

TEST_F(CliPipelines, EachFolderMakesOneSheetPerFolderOrNone) {
    WriteImage("src/b/x.png", Flat(2, 2, 1));
    WriteImage("src/a/y2.png", Flat(3, 3, 2));
    WriteImage("src/a/y10.png", Flat(4, 3, 3));
    WriteImage("src/c10/z.png", Flat(5, 5, 4));
    WriteImage("src/.skip/z.png", Flat(5, 5, 4));
    const RunResult run = Run({"build", "--each-folder", "src", "--out-dir", "out/new/sheets", "--outputs",
                               "css,zip,sheet-png,project", "--prefix", "s-"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> expected;
    for (const std::string name : {"a", "b", "c10"}) {
        for (const std::string extension : {".css", ".png", ".tlp", ".zip"})
            expected.push_back(name + extension);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(dir_ / "out/new/sheets"), expected);
    EXPECT_EQ(SpriteNames("out/new/sheets/a.tlp"), (std::vector<std::string>{"y2", "y10"}));
    const RgbaImage sheet = DecodeImage(ReadFileBytes(Path("out/new/sheets/c10.png")), "c10.png");
    EXPECT_EQ(sheet.at(0, 0), (Rgba{4, 20, 30, 255}));
    EXPECT_NE(ReadTextIfAny(Path("out/new/sheets/b.css")).find(".s-x"), std::string::npos);

    // One folder that cannot be made into a sheet: no file of any folder is written.
    WriteText("src/d/broken.png", "\x89PNG\r\n\x1a\n broken");
    const RunResult failed =
        Run({"build", "--each-folder", "src", "--out-dir", "out/second", "--outputs", "css,png"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("broken.png"), std::string::npos) << failed.err;
    EXPECT_TRUE(FilesIn(dir_ / "out/second").empty());

    const struct {
        std::vector<std::string> args;
        std::string message;
    } usage[] = {
        {{"build", "--each-folder", "src", "--out-dir", "o", "--outputs", "png,sheet-png"},
         "png and sheet-png"},
        {{"build", "--each-folder", "src", "--out-dir", "o", "--outputs", "css,nope"}, "\"nope\""},
        {{"build", "--each-folder", "src", "--outputs", "css"}, "needs --out-dir"},
        {{"build", "--each-folder", "src", "--out-dir", "o", "--outputs", "css", "--zip", "z.zip"},
         "--outputs instead"},
        {{"build", "--each-folder", "src", "--out-dir", "o", "--outputs", "css", "a.png"}, "takes no image"},
        {{"build", "--out-dir", "o", "--css", "x.css", "a.png"}, "only used with --each-folder"},
    };
    for (const auto& u : usage) {
        const RunResult r = Run(u.args);
        EXPECT_EQ(r.status, 2) << u.message;
        EXPECT_NE(r.err.find(u.message), std::string::npos) << r.err;
    }
}

// The entry times come from SOURCE_DATE_EPOCH as UTC: the same bytes in any time zone and on any
// number of threads, and the date a ZIP reader shows is that UTC date.
TEST_F(CliPipelines, SourceDateEpochMakesZipPackagesReproducible) {
    for (int i = 0; i < 40; ++i)
        WriteImage("i/" + std::to_string(i) + ".png", Flat(8 + i % 5, 6, std::uint8_t(i)));
    const std::string epoch = "SOURCE_DATE_EPOCH=1700000000";  // 2023-11-14 22:13:20 UTC
    ASSERT_EQ(Run({"build", "--zip", "out/a.zip", "i"}, {}, {epoch, "TZ=UTC"}).status, 0);
    ASSERT_EQ(
        Run({"build", "--zip", "out/b.zip", "i"}, {}, {epoch, "TZ=Asia/Tokyo", "TESSALOOM_THREADS=1"}).status,
        0);
    const Bytes a = ReadFileBytes(Path("out/a.zip"));
    EXPECT_EQ(a, ReadFileBytes(Path("out/b.zip")));
    // The first local header's DOS time and date, read from the bytes.
    ASSERT_GT(a.size(), 14u);
    EXPECT_EQ(a[10] | a[11] << 8, 22 << 11 | 13 << 5 | 20 / 2);
    EXPECT_EQ(a[12] | a[13] << 8, (2023 - 1980) << 9 | 11 << 5 | 14);

    const std::optional<std::string> dates = PythonReads(
        "import sys, zipfile; print(set(i.date_time for i in zipfile.ZipFile(sys.argv[1]).infolist()))",
        Path("out/a.zip"));
    if (dates) {
        EXPECT_EQ(*dates, "{(2023, 11, 14, 22, 13, 20)}\n");
    }

    const RunResult bad = Run({"build", "--zip", "out/c.zip", "i"}, {}, {"SOURCE_DATE_EPOCH=yesterday"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("SOURCE_DATE_EPOCH: \"yesterday\""), std::string::npos) << bad.err;
    EXPECT_FALSE(fs::exists(Path("out/c.zip")));
}

// Names with bytes above 127 come back byte for byte from the JSON text.
TEST_F(CliPipelines, InfoJsonParsesBackToTheProject) {
    SheetDocument doc;
    doc.Class = "p\xE9-";
    doc.CSS = "cursor:pointer;\t\"x\"";
    doc.Vertical = false;
    const int index = doc.AddSprite(Flat(3, 2, 1), "caf\xE9.png", "caf\xE9");
    doc.MoveSprite(index, -4, 9);
    SaveProjectFile(doc, Path("p.tlp"));

    const nlohmann::json info = InfoJson("p.tlp");
    const auto bytes = [](const std::string& utf8) {
        std::string out;
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            const auto c = static_cast<unsigned char>(utf8[i]);
            out +=
                c < 0x80 ? char(c) : char((c & 0x1F) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        }
        return out;
    };
    EXPECT_EQ(info["width"], 512);
    EXPECT_EQ(info["pad"], 0);
    EXPECT_EQ(bytes(info["prefix"]), doc.Class);
    EXPECT_EQ(bytes(info["extra-css"]), doc.CSS);
    EXPECT_EQ(info["vertical"], false);
    ASSERT_EQ(info["sprites"].size(), 1u);
    const nlohmann::json& sprite = info["sprites"][0];
    EXPECT_EQ(sprite["index"], 0);
    EXPECT_EQ(bytes(sprite["name"]), "caf\xE9");
    EXPECT_EQ(bytes(sprite["image"]), "caf\xE9.png");
    EXPECT_EQ(sprite["x"], -4);
    EXPECT_EQ(sprite["y"], 9);
    EXPECT_EQ(sprite["width"], 3);
    EXPECT_EQ(sprite["height"], 2);

    // Another JSON reader gets the same bytes back through Latin-1.
    WriteText("info.json", Run({"info", "--json", "p.tlp"}).out);
    const std::optional<std::string> python = PythonReads(
        "import sys, json; s = json.load(open(sys.argv[1]))[\"sprites\"][0]; "
        "sys.stdout.buffer.write(s[\"name\"].encode(\"latin-1\"))",
        Path("info.json"));
    if (python) {
        EXPECT_EQ(*python, "caf\xE9");
    }

    // The tab-separated form is as before.
    const RunResult plain = Run({"info", "p.tlp"});
    EXPECT_NE(plain.out.find("0\tcaf\xE9\tcaf\xE9.png\t-4\t9\t3\t2\n"), std::string::npos);
}

TEST_F(CliPipelines, EachCommandHasItsOwnHelp) {
    for (const std::string command : {"build", "render", "pack", "info", "update"}) {
        const RunResult asked = Run({command, "--help"});
        EXPECT_EQ(asked.status, 0);
        EXPECT_EQ(asked.out.rfind("tessaloom-cli " + command + ":", 0), 0u) << asked.out;
        EXPECT_EQ(Run({"help", command}).out, asked.out);
    }
    const std::string build = Run({"build", "--help"}).out;
    for (const std::string option : {"--each-folder", "--watch", "--files-from", "--layout", "--zip"})
        EXPECT_NE(build.find(option), std::string::npos) << option;
    const std::string info = Run({"info", "--help"}).out;
    EXPECT_NE(info.find("--json"), std::string::npos);
    EXPECT_EQ(info.find("--zip"), std::string::npos) << "info writes no files";
    EXPECT_NE(Run({"update", "--help"}).out.find("--remove NAME"), std::string::npos);
    EXPECT_EQ(Run({"help", "nothing"}).status, 2);
}

// One watching run: the first build, a rebuild after a save by rename that decodes only that
// file, a broken file that leaves the outputs as they were, its repair, and SIGTERM.
TEST_F(CliPipelines, WatchRebuildsOnChangesAndEndsCleanly) {
    WriteImage("a.png", Flat(3, 3, 10));
    WriteImage("b.png", Flat(4, 2, 20));
    RunningProgram run(
        dir_, {"build", "--watch", "--css", "out/s.css", "--sheet-png", "out/s.png", "a.png", "b.png"});
    const auto stdoutLines = [&] { return CountLines(run.out()); };
    ASSERT_TRUE(WaitUntil([&] { return stdoutLines() >= 1; })) << run.err();
    EXPECT_NE(run.out().find("built in"), std::string::npos);
    EXPECT_NE(run.out().find("(2 of 2 images decoded)"), std::string::npos);
    EXPECT_NE(ReadTextIfAny(Path("out/s.css")).find("width:4px"), std::string::npos);

    // An editor's save: a new file renamed over the old one.
    WriteFileAtomically(Path("tmp.png"), EncodePng(Flat(7, 5, 30)));
    fs::rename(Path("tmp.png"), Path("a.png"));
    ASSERT_TRUE(WaitUntil([&] { return stdoutLines() >= 2; }));
    EXPECT_NE(run.out().find("rebuilt in"), std::string::npos);
    EXPECT_NE(run.out().find("(1 of 2 images decoded)"), std::string::npos);
    const Bytes good = ReadFileBytes(Path("out/s.png"));
    EXPECT_EQ(DecodeImage(good, "s.png").at(6, 4), (Rgba{30, 20, 30, 255}));
    EXPECT_NE(ReadTextIfAny(Path("out/s.css")).find("width:7px"), std::string::npos);

    // A broken save: the error is told, the outputs stay, the watch goes on.
    WriteText("b.png", "\x89PNG\r\n\x1a\n truncated");
    ASSERT_TRUE(WaitUntil([&] { return run.err().find("b.png") != std::string::npos; }));
    EXPECT_NE(run.err().find("still watching"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(Path("out/s.png")), good);
    // Removed and made again: followed as well.
    fs::remove(Path("b.png"));
    WriteImage("b.png", Flat(2, 9, 40));
    ASSERT_TRUE(
        WaitUntil([&] { return ReadTextIfAny(Path("out/s.css")).find("height:9px") != std::string::npos; }));
    EXPECT_EQ(::waitpid(run.pid(), nullptr, WNOHANG), 0) << "still running";

    ::kill(run.pid(), SIGTERM);
    const RunResult ended = run.finish();
    EXPECT_EQ(ended.signal, SIGTERM);
    EXPECT_EQ(FilesIn(dir_ / "out"), (std::vector<std::string>{"s.css", "s.png"}));
    for (const std::string& name : FilesIn(dir_))
        EXPECT_EQ(name.rfind(".tessaloom-", 0), std::string::npos) << name;
}

// A folder given as input: a new image in it is added, and the outputs written into the same
// folder (with their temporary files) do not set off rebuilds of their own.
TEST_F(CliPipelines, WatchFollowsNewImagesInAFolderAndIgnoresItsOwnOutputs) {
    WriteImage("icons/a.png", Flat(3, 3, 10));
    RunningProgram run(dir_,
                       {"build", "--watch", "--css", "icons/s.css", "--project", "icons/p.tlp", "icons"});
    const auto lines = [&] { return CountLines(run.out()); };
    ASSERT_TRUE(WaitUntil([&] { return lines() >= 1; })) << run.err();
    WriteImage("icons/b.png", Flat(2, 2, 20));
    ASSERT_TRUE(
        WaitUntil([&] { return ReadTextIfAny(Path("icons/s.css")).find(".sprite-b") != std::string::npos; }));
    ASSERT_TRUE(WaitUntil([&] { return lines() >= 2; }));
    EXPECT_NE(run.out().find("(1 of 2 images decoded)"), std::string::npos);
    // One more change: had the outputs set off rebuilds, their lines would be here before it.
    WriteImage("icons/c.png", Flat(2, 2, 30));
    ASSERT_TRUE(
        WaitUntil([&] { return ReadTextIfAny(Path("icons/s.css")).find(".sprite-c") != std::string::npos; }));
    ASSERT_TRUE(WaitUntil([&] { return lines() >= 3; }));
    EXPECT_EQ(lines(), 3u) << run.out();
    // Each rebuild had one new image to decode; one set off by an output would have none.
    EXPECT_EQ(run.out().find("(0 of"), std::string::npos) << run.out();
    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.finish().signal, SIGTERM);
    EXPECT_EQ(FilesIn(dir_ / "icons"),
              (std::vector<std::string>{"a.png", "b.png", "c.png", "p.tlp", "s.css"}));
}

// Render watches its project: a save from elsewhere rewrites the outputs.
TEST_F(CliPipelines, RenderWatchFollowsTheProject) {
    SheetDocument doc;
    doc.AddSprite(Flat(3, 3, 1), "a.png", "first");
    SaveProjectFile(doc, Path("p.tlp"));
    RunningProgram run(dir_, {"render", "--watch", "p.tlp", "--css", "out/s.css"});
    ASSERT_TRUE(
        WaitUntil([&] { return ReadTextIfAny(Path("out/s.css")).find(".first") != std::string::npos; }));
    doc.RenameSprite(0, "second");
    SaveProjectFile(doc, Path("p.tlp"));
    ASSERT_TRUE(
        WaitUntil([&] { return ReadTextIfAny(Path("out/s.css")).find(".second") != std::string::npos; }));
    ::kill(run.pid(), SIGINT);
    EXPECT_EQ(run.finish().signal, SIGINT);

    const RunResult toStdout = Run({"render", "--watch", "p.tlp", "--css", "-"});
    EXPECT_EQ(toStdout.status, 2);
    EXPECT_NE(toStdout.err.find("standard output"), std::string::npos);
}

}  // namespace
}  // namespace tl
