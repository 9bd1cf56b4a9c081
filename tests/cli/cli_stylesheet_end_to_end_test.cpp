// Runs the real tessaloom-cli program with the stylesheet options and reads what it leaves
// behind with libzip, libpng (through the image decoder), libwebp and xxHash.

#include <gtest/gtest.h>
#include <webp/decode.h>
#include <zip.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "imageio/image_decoder.h"
#include "imageio/png_encoder.h"
#include "platform/file_io.h"
#include "platform/safe_save.h"
#include "project/project_file.h"
#include "run_program.h"

namespace tl {
namespace {

namespace fs = std::filesystem;
using test::ReadText;
using test::RunProgram;
using test::RunResult;

// Every entry of a ZIP archive by name, read with libzip.
std::map<std::string, std::string> ZipEntries(const std::string& path) {
    std::map<std::string, std::string> entries;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    // An archive that cannot be opened gives an empty map. Callers then fail at their count()
    // checks or through the exception from at(), not here.
    if (!archive) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, i, 0, &stat);
        // stat.size is the uncompressed length and zip_fread hands out unpacked bytes, so one read
        // into a buffer of this size gets the whole entry.
        std::string content(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, i, 0);
        zip_fread(file, content.data(), stat.size);
        zip_fclose(file);
        // stat.name belongs to the archive and is gone after zip_close, so the map keeps its own
        // copy. Of two entries with one name, the later wins.
        entries[stat.name] = content;
    }
    zip_close(archive);
    return entries;
}

// The view borrows the string's bytes without copying them, so the string has to live until the
// decoder returns.
RgbaImage DecodePng(const std::string& bytes) {
    return DecodeImage(ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "png");
}

RgbaImage DecodeWebp(const std::string& bytes) {
    int width = 0, height = 0;
    std::uint8_t* pixels =
        WebPDecodeRGBA(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &width, &height);
    RgbaImage image(width, height);
    // One copy for the whole picture relies on RgbaImage keeping its rows back to back, four bytes
    // a pixel in R, G, B, A order. Widening the width first does the multiplication in size_t
    // instead of int.
    if (pixels) std::memcpy(image.row(0), pixels, std::size_t(width) * height * 4);
    // The buffer was allocated by libwebp and has to go back through its own free function; a null
    // pointer is fine here.
    WebPFree(pixels);
    return image;
}

// Works out independently the tag that --cache-bust should give: the 64-bit XXH3 of the bytes as
// 16 hex digits, zero-padded, cut to the first 12. A hash of 0x0123456789abcdef gives
// "0123456789ab". The buffer holds 16 digits and the terminator.
std::string Hash12(const std::string& bytes) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx",
                  static_cast<unsigned long long>(XXH3_64bits(bytes.data(), bytes.size())));
    return std::string(text, 12);
}

// Compares decoded pixels, so two files may be compressed differently and still match. The sizes
// are checked first, because the loops index both images by the bounds of a.
bool SamePixels(const RgbaImage& a, const RgbaImage& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (!(a.at(x, y) == b.at(x, y))) return false;
        }
    }
    return true;
}

// Gives each test its own temporary folder with the same four small pictures and runs the program
// inside it, so relative arguments such as "out/s.css" land there. Tests add their own files on
// top, and the folder goes away afterwards.
class CliStylesheet : public ::testing::Test {
protected:
    void SetUp() override {
        std::string folder = (fs::temp_directory_path() / "tl-cli-style-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so dir_ can only be set from the string after this
        // call.
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        dir_ = folder;
        fs::create_directories(dir_ / "out" / "css");
        // btn: 2 x 2 red with a 4 x 4 companion in four colours; bar: 3 x 1 green, no companion.
        WriteImage("btn.png", RgbaImage(2, 2, Rgba{255, 0, 0, 255}));
        // The two odd corners show that the companion is neither flipped nor shifted, and the
        // alpha of 100 that transparency survives. The blue rest cannot be mistaken for the red 1x
        // picture doubled.
        RgbaImage companion(4, 4, Rgba{0, 0, 255, 255});
        companion.at(0, 0) = Rgba{1, 2, 3, 255};
        companion.at(3, 3) = Rgba{9, 8, 7, 100};
        WriteImage("btn@2x.png", companion);
        WriteImage("btn__hover.png", RgbaImage(2, 2, Rgba{255, 255, 0, 255}));
        WriteImage("bar.png", RgbaImage(3, 1, Rgba{0, 200, 0, 255}));
    }
    void TearDown() override { fs::remove_all(dir_); }

    void WriteImage(const std::string& name, const RgbaImage& image) {
        WriteFileAtomically(Path(name), EncodePng(image));
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    RunResult Run(const std::vector<std::string>& args) const { return RunProgram(dir_, args); }

    // Counts regular files at any depth below a folder given relative to dir_. Folders add 0, so
    // the out/css made in SetUp does not disturb the checks for 0 files.
    std::size_t FileCount(const fs::path& folder) const {
        std::size_t count = 0;
        for (const auto& entry : fs::recursive_directory_iterator(dir_ / folder))
            count += entry.is_regular_file();
        return count;
    }

    fs::path dir_;
};

TEST_F(CliStylesheet, RetinaCompanionsGoIntoTheAt2xSheetThePackageAndTheProject) {
    const RunResult run =
        Run({"build", "--retina", "--states", "--sheet-png", "out/s.png", "--zip", "out/p.zip", "--project",
             "out/p.tlp", "--css", "out/s.css", "btn.png", "btn@2x.png", "btn__hover.png", "bar.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    // The companion on the command line is no sprite of its own.
    const LoadedProject project = ReadProjectFile(Path("out/p.tlp"), {});
    // Four files were given but only three are sprites, in command line order: btn, btn__hover,
    // bar. The size has to hold before the indexes 0 and 2 are used.
    ASSERT_EQ(project.Sprites.size(), 3u);
    EXPECT_EQ(project.Sprites[0].CompanionName, "btn@2x.png");
    EXPECT_TRUE(project.Stylesheet.retina);
    EXPECT_TRUE(project.Stylesheet.stateRules);

    // The @2x sheet: btn from its companion, the others doubled, at twice every position.
    const RgbaImage one = LoadImageFile(Path("out/s.png"));
    const RgbaImage two = LoadImageFile(Path("out/s@2x.png"));
    ASSERT_EQ(two.width(), 2 * one.width());
    ASSERT_EQ(two.height(), 2 * one.height());
    EXPECT_EQ(two.at(0, 0), (Rgba{1, 2, 3, 255}));
    EXPECT_EQ(two.at(3, 3), (Rgba{9, 8, 7, 100}));
    // Blue here proves that the companion was used: btn doubled from its 1x picture would be red
    // at this spot.
    EXPECT_EQ(two.at(1, 1), (Rgba{0, 0, 255, 255}));
    // bar is 3 x 1 at x 0, so doubled it covers 6 x 2 pixels starting at twice its row. With bar
    // at y 4, rows 8 and 9 are checked.
    const int barY = project.Sprites[2].Y;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(two.at(x, 2 * barY + y), (Rgba{0, 200, 0, 255})) << x << "," << y;
    }

    const auto entries = ZipEntries(Path("out/p.zip"));
    ASSERT_TRUE(entries.count("sprite@2x.png"));
    EXPECT_TRUE(SamePixels(DecodePng(entries.at("sprite@2x.png")), two));
    EXPECT_TRUE(SamePixels(DecodePng(entries.at("sprite.png")), one));
    const std::string& css = entries.at("sprites.css");
    // The file name btn__hover.png becomes a :hover rule on the selector of btn, because of
    // --states.
    EXPECT_NE(css.find(".sprite-btn:hover {"), std::string::npos) << css;
    EXPECT_NE(css.find("{ background-image: url('sprite@2x.png'); background-size: "), std::string::npos)
        << css;

    // render takes the stored options and companions and gives the same stylesheet.
    ASSERT_EQ(Run({"render", "out/p.tlp", "--css", "out/again.css", "--sheet-png", "out/again.png"}).status,
              0);
    EXPECT_EQ(ReadText(dir_ / "out/again.css"), ReadText(dir_ / "out/s.css"));
    EXPECT_TRUE(SamePixels(LoadImageFile(Path("out/again@2x.png")), two));
}

TEST_F(CliStylesheet, ACompanionOfTheWrongSizeIsRefusedNamingBothFiles) {
    // bar.png is 3 x 1, so its companion would have to be 6 x 2; this one is a column short. It is
    // not on the command line: the program finds it by name beside bar.png. The good btn.png does
    // not lead to a partial package either.
    WriteImage("bar@2x.png", RgbaImage(5, 2));
    const RunResult run = Run({"build", "--retina", "--zip", "out/p.zip", "btn.png", "bar.png"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("bar.png"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("bar@2x.png"), std::string::npos) << run.err;
    EXPECT_EQ(FileCount("out"), 0u);
}

TEST_F(CliStylesheet, ArtAt2xIsHalvedForThe1xSheetAndKeptForTheAt2xSheet) {
    RgbaImage art(4, 2, Rgba{10, 20, 30, 255});
    // Each 2 x 2 block has a single colour, so halving has to give exactly that colour, however
    // the four pixels are combined.
    art.at(2, 0) = art.at(3, 0) = art.at(2, 1) = art.at(3, 1) = Rgba{200, 100, 0, 255};
    WriteImage("art.png", art);
    const RunResult run = Run({"build", "--retina-from-2x", "--sheet-png", "out/s.png", "art.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    const RgbaImage one = LoadImageFile(Path("out/s.png"));
    EXPECT_EQ(one.at(0, 0), (Rgba{10, 20, 30, 255}));
    EXPECT_EQ(one.at(1, 0), (Rgba{200, 100, 0, 255}));
    EXPECT_EQ(one.at(2, 0).a, 0) << "the 1x picture is 2 x 1";
    const RgbaImage two = LoadImageFile(Path("out/s@2x.png"));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(two.at(x, y), art.at(x, y));
    }
}

TEST_F(CliStylesheet, CacheBustingTagsTheAddressWithTheHashOfThePackagedImage) {
    ASSERT_EQ(Run({"build", "--cache-bust", "name", "--zip", "out/p.zip", "btn.png", "bar.png"}).status, 0);
    const auto entries = ZipEntries(Path("out/p.zip"));
    std::string image;
    for (const auto& [name, content] : entries) {
        // The dot in the prefix matters: "sprites.css" and "sprites.html" start with "sprite" too,
        // but not with "sprite.".
        if (name.rfind("sprite.", 0) == 0) image = name;
    }
    ASSERT_TRUE(std::regex_match(image, std::regex("sprite\\.[0-9a-f]{12}\\.png"))) << image;
    // The hash is taken over the image bytes exactly as stored in the archive, not over the
    // pixels, so a different encoding would change the name as well.
    EXPECT_EQ(image, "sprite." + Hash12(entries.at(image)) + ".png");
    EXPECT_NE(entries.at("sprites.css").find("url('" + image + "')"), std::string::npos);
    EXPECT_NE(entries.at("sprites.html").find("url('" + image + "')"), std::string::npos);
    EXPECT_FALSE(entries.count("sprite.png"));

    const RunResult query = Run(
        {"build", "--cache-bust", "query", "--css", "-", "--sheet-png", "out/s.png", "btn.png", "bar.png"});
    ASSERT_EQ(query.status, 0);
    // In query form the image name stays and the hash follows as ?v=. The stylesheet on standard
    // output carries the hash of the very bytes written to out/s.png.
    EXPECT_NE(query.out.find("url('sprite.png?v=" + Hash12(ReadText(dir_ / "out/s.png")) + "')"),
              std::string::npos)
        << query.out;
}

TEST_F(CliStylesheet, AWebpPackageHoldsTheSamePixelsAndItsStylesheetNamesIt) {
    ASSERT_EQ(Run({"build", "--zip", "out/png.zip", "btn.png", "bar.png"}).status, 0);
    ASSERT_EQ(Run({"build", "--package-image", "webp", "--zip", "out/webp.zip", "btn.png", "bar.png"}).status,
              0);
    const auto png = ZipEntries(Path("out/png.zip"));
    const auto webp = ZipEntries(Path("out/webp.zip"));
    ASSERT_TRUE(webp.count("sprite.webp"));
    EXPECT_FALSE(webp.count("sprite.png"));
    // Equal pixels require lossless WebP; a lossy encoding would fail here.
    EXPECT_TRUE(SamePixels(DecodeWebp(webp.at("sprite.webp")), DecodePng(png.at("sprite.png"))));
    std::string css = png.at("sprites.css");
    // The expected stylesheet is the PNG one with its first "sprite.png", 10 characters, swapped.
    // Equality therefore also means that nothing else differs between the two packages'
    // stylesheets.
    css.replace(css.find("sprite.png"), 10, "sprite.webp");
    EXPECT_EQ(webp.at("sprites.css"), css);
    // The preview page shows the package's own image too.
    std::string page = png.at("sprites.html");
    // The search includes url('...'), 17 characters, so that the address is swapped and not some
    // other mention of the name.
    page.replace(page.find("url('sprite.png')"), 17, "url('sprite.webp')");
    EXPECT_EQ(webp.at("sprites.html"), page);
}

TEST_F(CliStylesheet, ImageAddressAutoCountsFromEachFileToTheImage) {
    // The space in the folder name is there to show that addresses are percent-encoded.
    fs::create_directories(dir_ / "out/img dir");
    const RunResult run = Run({"build", "--image-url", "auto", "--sheet-png", "out/img dir/s.png", "--css",
                               "out/css/s.css", "--json", "out/s.json", "btn.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    // From out/css the way to the image goes up one level and down into "img dir"; from
    // out/s.json, which sits beside that folder, it needs no "..".
    EXPECT_NE(ReadText(dir_ / "out/css/s.css").find("url('../img%20dir/s.png')"), std::string::npos);
    EXPECT_NE(ReadText(dir_ / "out/s.json").find("\"image\": \"img%20dir/s.png\""), std::string::npos);
}

TEST_F(CliStylesheet, DataFilesAndTemplatesAreWrittenAndABrokenTemplateStopsTheRun) {
    WriteFileAtomically(Path("list.mustache"), std::string("{{#sprites}}{{name}}={{x}},{{y}};{{/sprites}}"));
    RunResult run = Run({"build", "--template", "list.mustache=out/list.txt", "--scss", "out/s.scss", "--zip",
                         "out/p.zip", "btn.png", "bar.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The section repeats once per sprite. btn is 2 high and there is no padding, so bar lands at
    // y 2.
    EXPECT_EQ(ReadText(dir_ / "out/list.txt"), "btn=0,0;bar=0,2;");
    const auto entries = ZipEntries(Path("out/p.zip"));
    ASSERT_TRUE(entries.count("sprites.scss"));
    EXPECT_EQ(entries.at("sprites.scss"), ReadText(dir_ / "out/s.scss"));

    // The sprites section is opened and never closed. The --css output needs no template, yet it
    // must be missing too: one broken template means no output at all.
    WriteFileAtomically(Path("broken.mustache"), std::string("line one\n{{#sprites}}\n{{name}}\n"));
    run = Run({"build", "--template", "broken.mustache=out/b.txt", "--css", "out/b.css", "btn.png"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("broken.mustache: line "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("column"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir_ / "out/b.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "out/b.css"));
}

TEST_F(CliStylesheet, ClashingClassesAreAWarningThatKeepsTheExitStatus) {
    fs::create_directory(dir_ / "other");
    WriteImage("other/btn.PNG", RgbaImage(1, 1));
    const RunResult run = Run({"build", "--css", "out/s.css", "btn.png", "other/btn.PNG"});
    EXPECT_EQ(run.status, 0);
    // The whole text is compared, so any rewording of the warning has to be made here as well.
    // Both sprites are called btn because folder and extension do not count towards the name.
    EXPECT_EQ(
        run.err,
        "tessaloom-cli: warning: sprites 0 \"btn\", 1 \"btn\" have the same selector .sprite-btn; only the "
        "last rule takes effect\n");
    EXPECT_TRUE(fs::exists(dir_ / "out/s.css"));
}

TEST_F(CliStylesheet, BadValuesAndCombinationsAreUsageErrors) {
    // Covers unknown values, template arguments without a usable TEMPLATE=OUTPUT pair, options
    // that exclude or lack one another, two outputs on one path, and options the command does not
    // take. Neither p.tlp nor the templates exist in this test, so the refusal has to come from
    // the arguments alone.
    const std::vector<std::vector<std::string>> cases = {
        {"build", "--cache-bust", "md5", "--zip", "out/p.zip", "btn.png"},
        {"build", "--package-image", "gif", "--zip", "out/p.zip", "btn.png"},
        {"build", "--template", "list.mustache", "btn.png"},
        {"build", "--template", "=out/x.txt", "btn.png"},
        {"build", "--template", "t=-", "btn.png"},
        {"build", "--retina", "--retina-from-2x", "--zip", "out/p.zip", "btn.png"},
        {"build", "--image-url", "auto", "--css", "out/s.css", "btn.png"},
        {"build", "--image-url", "x.png", "--zip", "out/p.zip", "btn.png"},
        {"build", "--image-url", "", "--css", "out/s.css", "btn.png"},
        {"build", "--cache-bust", "query", "--png", "out/s.png", "btn.png"},
        {"build", "--template", "t=out/x.txt", "--template", "u=out/x.txt", "btn.png"},
        {"build", "--template", "t=out/s.css", "--css", "out/s.css", "btn.png"},
        {"render", "--retina-from-2x", "p.tlp", "--zip", "out/p.zip"},
        {"info", "--states", "p.tlp"},
    };
    for (const auto& args : cases) {
        const RunResult run = Run(args);
        // Status 2 is for usage errors, while failures during the work give 1. args[2] labels the
        // case, so each case needs at least three arguments.
        EXPECT_EQ(run.status, 2) << args[2] << " " << run.err;
        EXPECT_EQ(run.err.rfind("tessaloom-cli: ", 0), 0u) << run.err;
    }
    EXPECT_EQ(FileCount("out"), 0u);
}

}  // namespace
}  // namespace tl
