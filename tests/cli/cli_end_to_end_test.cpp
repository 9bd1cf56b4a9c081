// Runs the real tessaloom-cli program and checks the files it leaves behind against the core
// functions the desktop program writes with, and against literal expectations.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webp/decode.h>
#include <zip.h>
#include <zlib.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "export/sheet_export.h"
#include "generate/page.h"
#include "generate/stylesheet.h"
#include "generate/text_form.h"
#include "imageio/image_decoder.h"
#include "imageio/png_encoder.h"
#include "model/add_sprites.h"
#include "platform/file_io.h"
#include "project/project_file.h"
#include "render/compose.h"
#include "run_program.h"

namespace tl {
namespace {

namespace fs = std::filesystem;
using test::kCliWithTestHooks;
using test::ReadText;
using test::RunningProgram;
using test::RunProgram;
using test::RunResult;
using test::RunSettings;

// Each test works in a fresh folder that it removes afterwards.
class CliEndToEnd : public ::testing::Test {
protected:
    // mkdtemp overwrites the XXXXXX in the string's own buffer, so the template has to be a
    // writable std::string and dir_ is set from it only after the call. The out folder is made
    // here because the tests that expect a refusal check that it is still empty afterwards.
    void SetUp() override {
        std::string folder = (fs::temp_directory_path() / "tl-cli-e2e-XXXXXX").string();
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        dir_ = folder;
        fs::create_directory(dir_ / "out");
        // a: 3 x 2, one half-transparent pixel; b: 2 x 4, opaque; c: 1 x 1.
        RgbaImage a(3, 2, Rgba{200, 10, 10, 255});
        // The half-transparent pixel sits at (1, 1) of a.png. It tells blending over a background
        // from plain copying, and a picture drawn once from one drawn twice, which opaque pixels
        // could not show.
        a.at(1, 1) = Rgba{0, 0, 0, 128};
        WriteImage("a.png", a);
        WriteImage("b.png", RgbaImage(2, 4, Rgba{10, 200, 30, 255}));
        WriteImage("c.png", RgbaImage(1, 1, Rgba{1, 2, 3, 255}));
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Takes a name relative to the test folder, the same form the command lines use, so an image
    // written as "a.png" is passed to the program as "a.png".
    void WriteImage(const std::string& name, const RgbaImage& image) {
        WriteFileAtomically(Path(name), EncodePng(image));
    }
    // Path and Out give full paths for checks made in the test process. Arguments to the program
    // stay relative, because Run starts it with dir_ as its working folder; "out/s.css" on a
    // command line is Out("s.css") here.
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::string Out(const std::string& name) const { return (dir_ / "out" / name).string(); }
    // directory_iterator promises no order, so a caller that compares more than one name has to
    // sort the result first. Folders directly inside are listed too, but not what they contain.
    std::vector<std::string> FilesIn(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    RunResult Run(const std::vector<std::string>& args, const RunSettings& settings = {}) const {
        return RunProgram(dir_, args, settings);
    }

    // The sheet the desktop makes from the same New dialog values and files.
    SheetDocument DesktopSheet(const std::vector<std::string>& names, int pad,
                               const std::string& prefix) const {
        SheetDocument doc;
        // The pad has to be in place before the sprites are added, since adding is what places
        // them: with a pad of 2, b.png lands at y = 4, below the 2 rows of a.png. Setting it
        // afterwards would leave the positions as they were.
        doc.Pad = pad;
        doc.Class = prefix;
        std::vector<std::string> paths;
        for (const std::string& name : names) paths.push_back(Path(name));
        AddSpritesFromFiles(doc, paths, LoadImageFile);
        return doc;
    }

    fs::path dir_;
};

// Maps each entry's name to its unpacked content. Time stamps and the order of entries are
// dropped, so two packages written at different moments can be compared with ==;
// ZipEntryNamesInOrder covers the order.
std::map<std::string, std::string> ZipEntries(const std::string& path) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    // A function that returns a value cannot use the ASSERT macros, so a failed open is recorded
    // here without stopping the test, and the check below returns an empty map before the null
    // archive is used.
    EXPECT_NE(archive, nullptr) << path;
    std::map<std::string, std::string> entries;
    if (!archive) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
        // st.size is the unpacked size, and zip_fread unpacks while it reads, so a buffer of this
        // length takes the whole entry.
        std::string content(st.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        zip_fread(file, content.data(), st.size);
        zip_fclose(file);
        entries[st.name] = content;
    }
    zip_close(archive);
    return entries;
}

std::vector<std::string> ZipEntryNamesInOrder(const std::string& path) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    std::vector<std::string> names;
    // An archive that cannot be opened gives an empty list, which then fails the caller's
    // comparison with the expected names.
    if (!archive) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        names.push_back(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0));
    }
    zip_close(archive);
    return names;
}

std::string Gunzip(const std::string& gz) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own
    // wrapper.
    inflateInit2(&stream, 16 + MAX_WBITS);
    // The whole text is unpacked by one inflate call into 64 KiB. A longer stylesheet would not
    // reach Z_STREAM_END and so fails the check below; enlarge this buffer if a test needs more.
    // Z_STREAM_END also means that the checksum and length in the gzip trailer matched.
    std::string out(1 << 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    stream.avail_in = static_cast<uInt>(gz.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    EXPECT_EQ(result, Z_STREAM_END);
    return out;
}

// Needs a full path from Path or Out, since it reads in the test process, whose working folder is
// not the test folder.
RgbaImage DecodeFile(const std::string& path) { return DecodeImage(ReadFileBytes(path), path); }

// Pixel (x, y) of a 24-bit bottom-up BMP as opaque RGBA.
Rgba BmpPixel(const std::string& bmp, int width, int height, int x, int y) {
    // BMP rows are padded to a multiple of four bytes: a width of 3 takes 9 bytes and is stored as
    // 12, while a width of 512 takes 1536 and needs no padding.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    // The pixels start after the 14-byte file header and the 40-byte info header. The bottom row
    // comes first, so for a 512 x 512 image the pixel (0, 0) lies at 54 + 511 * 1536 = 784950.
    const std::size_t at =
        54 + static_cast<std::size_t>(height - 1 - y) * stride + static_cast<std::size_t>(x) * 3;
    // The three bytes of a pixel are stored as blue, green, red. The format holds no alpha here,
    // so 255 is filled in to make the result comparable with a flattened sheet.
    return Rgba{static_cast<std::uint8_t>(bmp[at + 2]), static_cast<std::uint8_t>(bmp[at + 1]),
                static_cast<std::uint8_t>(bmp[at]), 255};
}

TEST_F(CliEndToEnd, BuildWritesEveryOutputAsTheDesktopDoes) {
    // All these outputs come from a single run, so the test also shows that they do not disturb
    // each other. A successful run prints nothing on either stream.
    const RunResult run =
        Run({"build",      "--pad",        "2",         "--prefix",       "p-",           "--zip",
             "out/z.zip",  "--css",        "out/s.css", "--css-gz",       "out/s.css.gz", "--html",
             "out/p.html", "--png",        "out/s.png", "--png-level",    "maximum",      "--sheet-png",
             "out/s8.png", "--jpeg",       "out/s.jpg", "--jpeg-quality", "90",           "--bmp",
             "out/s.bmp",  "--background", "0000FF",    "--project",      "out/p.tlp",    "a.png",
             "b.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");

    // The code window's form: CR LF only, an empty line after the shared line.
    const std::string css =
        "/* Made with Tessaloom CSS Sprite Generator */\r\n"
        ".p-a,\r\n"
        ".p-b\r\n"
        "{ display: block; background: url('sprite.png') no-repeat; }\r\n"
        "\r\n"
        ".p-a { background-position: 0px 0px; width:3px; height:2px; }\r\n"
        ".p-b { background-position: 0px -4px; width:2px; height:4px; }\r\n";
    EXPECT_EQ(ReadText(Out("s.css")), css);

    const std::string gz = ReadText(Out("s.css.gz"));
    // Keeps the substr below within the string; it would throw on a file shorter than its start
    // position.
    ASSERT_GT(gz.size(), 20u);
    // A gzip header has 10 fixed bytes, followed here by the stored file name and its closing
    // zero. "style.css" and that zero make 10 bytes, and the explicit length keeps the zero in the
    // expected string. The stored name is fixed and does not follow the output's own name, s.css.
    EXPECT_EQ(gz.substr(10, 10), std::string("style.css\0", 10));
    EXPECT_EQ(Gunzip(gz), css);

    const SheetDocument doc = DesktopSheet({"a.png", "b.png"}, 2, "p-");
    // The later checks use 512 as a literal for the JPEG size, the BMP size and the BMP row
    // length, so the test stops here if the default sheet size is a different one.
    ASSERT_EQ(doc.ZoneW(), 512);
    ASSERT_EQ(doc.ZoneH(), 512);
    // A loose HTML file has the code window's text form, while the entries of the ZIP package
    // below are compared with LinesToText alone. The two forms are not interchangeable.
    EXPECT_EQ(ReadText(Out("p.html")), ToCodeBoxText(LinesToText(GenerateHTML(doc))));

    const std::string png = ReadText(Out("s.png"));
    ASSERT_GT(png.size(), 26u);
    // Byte 24 of a PNG is the bit depth: 8 bytes of signature, 4 of chunk length, 4 of chunk type,
    // then 4 each for width and height come before it.
    EXPECT_EQ(png[24], 16) << "the image export writes 16 bits per sample";
    EXPECT_EQ(DecodeFile(Out("s.png")), ComposeSheet(doc));

    // The code window's Save Image is the ZIP package's sprite.png, byte for byte.
    const std::string png8 = ReadText(Out("s8.png"));
    EXPECT_EQ(png8, std::string(AsText(EncodePng(ComposeSheet(doc)))));
    EXPECT_EQ(png8[24], 8);

    const RgbaImage jpeg = DecodeFile(Out("s.jpg"));
    EXPECT_EQ(jpeg.width(), 512);
    EXPECT_EQ(jpeg.height(), 512);
    // JPEG is lossy, so the colour may be off by a few steps. The point (300, 300) is far from the
    // sprites, which lie within the first 3 columns and 8 rows, so no ringing from their edges
    // reaches it.
    EXPECT_NEAR(jpeg.at(300, 300).b, 255, 8) << "blue background";

    const std::string bmp = ReadText(Out("s.bmp"));
    ASSERT_EQ(bmp.size(), 54u + 512u * 512u * 3u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    const RgbaImage flat = ComposeOverBackground(doc, Rgba{0, 0, 255, 255});
    // The points cover the separate cases: an opaque pixel of a.png, its half-transparent pixel
    // that has to be mixed with the blue, a pixel of b.png, which fills rows 4 to 7, and bare
    // background.
    for (const auto& [x, y] : {std::pair{0, 0}, {1, 1}, {0, 5}, {100, 100}}) {
        EXPECT_EQ(BmpPixel(bmp, 512, 512, x, y), flat.at(x, y)) << x << "," << y;
    }

    // The order is checked by itself because the map from ZipEntries sorts by name and would hide
    // a change.
    EXPECT_EQ(ZipEntryNamesInOrder(Out("z.zip")),
              (std::vector<std::string>{"sprites.css", "sprites.html", "sprite.png"}));
    const auto entries = ZipEntries(Out("z.zip"));
    EXPECT_EQ(entries.at("sprites.css"), LinesToText(GenerateCSS(doc)));
    EXPECT_EQ(entries.at("sprites.html"), LinesToText(GenerateHTML(doc)));
    EXPECT_EQ(entries.at("sprite.png"), png8);

    // The project holds the sprites at their places with their names.
    SheetDocument reopened;
    // Reopened through the core function and not through the program, so the file is shown to be
    // readable by the code the desktop program shares.
    OpenProjectFile(reopened, Out("p.tlp"), SheetSettings{});
    ASSERT_EQ(reopened.SpriteCount(), 2);
    EXPECT_EQ(reopened.Sprite(1).Name, "b");
    EXPECT_EQ(reopened.Sprite(1).Y, 4);
    EXPECT_EQ(reopened.Class, "p-");
    EXPECT_EQ(reopened.Pad, 2);

    // Nothing but the outputs is left in the folder.
    auto files = FilesIn(dir_ / "out");
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"p.html", "p.tlp", "s.bmp", "s.css", "s.css.gz", "s.jpg",
                                               "s.png", "s8.png", "z.zip"}));
}

TEST_F(CliEndToEnd, RenderOfABuiltProjectGivesTheSameOutputs) {
    // Makes the folder and returns the output arguments that point into it. The folder has to
    // exist before the run, because the program fails on an output whose folder is missing instead
    // of creating it.
    auto outputs = [&](const std::string& folder) {
        fs::create_directories(dir_ / folder);
        return std::vector<std::string>{"--zip",    folder + "/z.zip",    "--css",       folder + "/s.css",
                                        "--css-gz", folder + "/s.css.gz", "--html",      folder + "/p.html",
                                        "--png",    folder + "/s.png",    "--jpeg",      folder + "/s.jpg",
                                        "--bmp",    folder + "/s.bmp",    "--sheet-png", folder + "/s8.png"};
    };
    // The settings differ from the defaults on purpose, so that one lost on the way through the
    // project would change the rendered files. The negative pad makes neighbours overlap by a
    // column, and a.png is given twice to have a repeated picture in the sheet.
    std::vector<std::string> build = {"build",           "--horizontal", "--pad", "-1",       "--extra-css",
                                      "cursor:pointer;", "--width",      "8",     "--height", "40",
                                      "--project",       "p.tlp"};
    for (const std::string& arg : outputs("built")) build.push_back(arg);
    for (const char* image : {"a.png", "b.png", "c.png", "a.png"}) build.push_back(image);
    const RunResult built = Run(build);
    ASSERT_EQ(built.status, 0) << built.err;

    std::vector<std::string> render = {"render", "p.tlp"};
    for (const std::string& arg : outputs("rendered")) render.push_back(arg);
    const RunResult rendered = Run(render);
    ASSERT_EQ(rendered.status, 0) << rendered.err;

    for (const char* name : {"s.css", "s.css.gz", "p.html"}) {
        EXPECT_EQ(ReadText(dir_ / "built" / name), ReadText(dir_ / "rendered" / name)) << name;
    }
    // Images are compared by their decoded pixels and the package by its entries, so a difference
    // in encoding or time stamps does not count. The text outputs above have to match byte for
    // byte.
    for (const char* name : {"s.png", "s8.png", "s.jpg", "s.bmp"}) {
        EXPECT_EQ(DecodeFile((dir_ / "built" / name).string()),
                  DecodeFile((dir_ / "rendered" / name).string()))
            << name;
    }
    EXPECT_EQ(ZipEntries((dir_ / "built/z.zip").string()), ZipEntries((dir_ / "rendered/z.zip").string()));
    // The settings made it through the project: horizontal placement with the pad, extra code.
    EXPECT_NE(ReadText(dir_ / "rendered/s.css")
                  .find(".sprite-b { background-position: -2px 0px; width:2px; "
                        "height:4px; cursor:pointer;}"),
              std::string::npos);
    const RgbaImage sheet = DecodeFile((dir_ / "rendered/s.png").string());
    EXPECT_EQ(sheet.width(), 32) << "the dialog width 8 kept at the size fields' 32";
    EXPECT_EQ(sheet.height(), 40);
}

TEST_F(CliEndToEnd, InfoListsSettingsAndSprites) {
    ASSERT_EQ(Run({"build", "--width", "8", "--height", "100", "--pad", "3", "--prefix", "", "--extra-css",
                   "x:y;", "--project", "p.tlp", "a.png", "b.png", "c.png"})
                  .status,
              0);
    const RunResult info = Run({"info", "p.tlp"});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.err, "");
    // A sprite's line holds its index, name, file name, x, y, width and height, parted by tabs.
    // With a pad of 3 the y values are 0, then 0 + 2 + 3 = 5, then 5 + 4 + 3 = 12. An empty prefix
    // still prints its line, with nothing after the tab.
    EXPECT_EQ(info.out,
              "width\t32\n"  // the dialog's 8, kept within the size fields' 32 to 2048
              "height\t100\n"
              "pad\t3\n"
              "prefix\t\n"
              "extra-css\tx:y;\n"
              "vertical\ttrue\n"
              "0\ta\ta.png\t0\t0\t3\t2\n"
              "1\tb\tb.png\t0\t5\t2\t4\n"
              "2\tc\tc.png\t0\t12\t1\t1\n");
}

TEST_F(CliEndToEnd, ASheetGrownPastTheSizeFieldsKeepsItsSizeAndSpritesWhenReopened) {
    WriteImage("tall.png", RgbaImage(10, 500, Rgba{9, 99, 199, 255}));
    // Five pictures of 500 rows without padding need 2500 rows, more than the 2048 the size fields
    // allow. The sheet grows while sprites are added, so the limit on the typed size must not be
    // applied again when the project is opened, or the last sprite would be cut off.
    ASSERT_EQ(Run({"build", "--width", "32", "--height", "32", "--project", "p.tlp", "--png", "out/built.png",
                   "tall.png", "tall.png", "tall.png", "tall.png", "tall.png"})
                  .status,
              0);
    const RunResult rendered = Run({"render", "p.tlp", "--png", "out/rendered.png"});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    const RgbaImage sheet = DecodeFile(Out("rendered.png"));
    EXPECT_EQ(sheet.width(), 32);
    EXPECT_EQ(sheet.height(), 2500);
    EXPECT_EQ(sheet.at(9, 2499), (Rgba{9, 99, 199, 255})) << "the last sprite, below 2048";
    EXPECT_EQ(sheet, DecodeFile(Out("built.png")));

    const RunResult info = Run({"info", "p.tlp"});
    ASSERT_EQ(info.status, 0) << info.err;
    // The two lines are 9 and 12 characters long with their line ends, which makes 21. The fifth
    // sprite, index 4, starts at 4 * 500 = 2000.
    EXPECT_EQ(info.out.substr(0, 21), "width\t32\nheight\t2500\n");
    EXPECT_NE(info.out.find("4\ttall\ttall.png\t0\t2000\t10\t500\n"), std::string::npos) << info.out;
}

TEST_F(CliEndToEnd, AStylesheetTooLargeToGenerateIsRefusedBeforeAnythingIsWritten) {
    // A long class prefix, repeated twice for each of many small sprites: a project of a few hundred
    // kilobytes that asks for a stylesheet of about 280 MB.
    SheetDocument doc;
    // The stylesheet would hold 102400 letters * 2 * 1400 sprites = 286720000 bytes for the
    // prefixes alone, while the project stores the prefix as one setting and stays small.
    doc.Class = std::string(100 * 1024, 'p');
    // Each one-pixel sprite is moved to its own row, so the sheet is a single column and the image
    // output remains small.
    for (int i = 0; i < 1400; ++i) doc.MoveSprite(doc.AddSprite(RgbaImage(1, 1), "s.png", "s"), 0, i);
    SaveProjectFile(doc, Path("p.tlp"));
    // Shows that the refusal below comes from the size of the generated text and not from the size
    // of the project file.
    ASSERT_LT(fs::file_size(Path("p.tlp")), 1u << 20);

    const RunResult run = Run({"render", "p.tlp", "--png", "out/s.png", "--css", "out/s.css"});
    EXPECT_EQ(run.status, 1);
    // rfind with a start position of 0 can match only at the beginning, so a result of 0 means
    // "starts with". The same form is used for messages throughout these tests.
    EXPECT_EQ(run.err.rfind("tessaloom-cli: the stylesheet of these 1400 sprites could take up to ", 0), 0u)
        << run.err;
    // The PNG asked for in the same run would have been possible, but it is not written either:
    // one refused output stops them all.
    EXPECT_TRUE(FilesIn(dir_ / "out").empty());
    EXPECT_EQ(Run({"render", "p.tlp", "--png", "out/s.png"}).status, 0) << "the image alone is small";
}

TEST_F(CliEndToEnd, UsageErrorsExitWithTwoAndWriteNothing) {
    // Covers a missing or unknown command, missing inputs or outputs, values outside their range,
    // words where a level or colour is expected, and an unknown option. No p.tlp exists in the
    // folder; a missing project ends with status 1, so status 2 shows that the arguments are
    // judged before the project is opened.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"paint"},
        {"build", "a.png"},
        {"build", "--css", "out/s.css"},
        {"build", "--pad", "201", "--css", "out/s.css", "a.png"},
        {"build", "--width", "2049", "--css", "out/s.css", "a.png"},
        {"build", "--jpeg", "out/s.jpg", "--jpeg-quality", "101", "a.png"},
        {"build", "--png", "out/s.png", "--png-level", "best", "a.png"},
        {"build", "--bmp", "out/s.bmp", "--background", "white", "a.png"},
        {"build", "--colour", "red", "--css", "out/s.css", "a.png"},
        {"render", "p.tlp"},
        {"render", "--css", "out/s.css"},
        {"info"},
        {"info", "p.tlp", "--png", "out/s.png"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const RunResult run = Run(args);
        EXPECT_EQ(run.status, 2);
        // Status 2 comes with the usage text, while a run that fails in its work ends with status
        // 1 and a message alone. Scripts can tell the two apart, so a new check has to choose the
        // right one.
        EXPECT_EQ(run.err.rfind("tessaloom-cli: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("usage: tessaloom-cli"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_TRUE(FilesIn(dir_ / "out").empty());
}

TEST_F(CliEndToEnd, HelpAndVersion) {
    const RunResult help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--css-gz FILE"), std::string::npos);
    EXPECT_NE(help.out.find("Examples:"), std::string::npos);
    const RunResult version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("tessaloom-cli ", 0), 0u);
}

TEST_F(CliEndToEnd, UnreadableImagesFailNamingTheFileAndWriteNothing) {
    // The file starts with the eight bytes of a real PNG signature, so it looks like a PNG and
    // fails later, in its content.
    WriteFileAtomically(Path("broken.png"), std::string_view("\x89PNG\r\n\x1a\n not really"));
    const struct {
        std::string bad;
        std::string cause;
    } cases[] = {{"missing.png", "No such file"}, {"broken.png", ""}};
    // An empty cause is found in every message, so for broken.png only the file name is checked
    // and the decoder's wording is left open. The bad image stands between two good ones, to show
    // that the images before and after it do not lead to a partial result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bad);
        const RunResult run = Run({"build", "--css", "out/s.css", "--png", "out/s.png", "--project",
                                   "out/p.tlp", "a.png", c.bad, "b.png"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind("tessaloom-cli: " + c.bad, 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.cause), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("usage:"), std::string::npos);
        EXPECT_TRUE(FilesIn(dir_ / "out").empty());
    }
}

TEST_F(CliEndToEnd, OutputFailuresLeaveEveryTargetAsItWas) {
    // An existing file that is not a ZIP archive refuses the package; the stylesheet asked for
    // in the same run is not written either, and the old stylesheet stays.
    WriteFileAtomically(Out("z.zip"), std::string_view("not an archive"));
    WriteFileAtomically(Out("s.css"), std::string_view("old"));
    // The stylesheet could be written without trouble and is named first, but its old content has
    // to survive because the package fails. Outputs are therefore prepared in full before the
    // first target is replaced.
    RunResult run = Run({"build", "--css", "out/s.css", "--zip", "out/z.zip", "a.png"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tessaloom-cli: out/z.zip: Unhandled Archive Type\n");
    EXPECT_EQ(ReadText(Out("z.zip")), "not an archive");
    EXPECT_EQ(ReadText(Out("s.css")), "old");

    // The second failure is a folder that does not exist, the third a target that is itself a
    // folder. The files from the first run stay in place, so the final listing covers all three
    // runs.
    run = Run({"build", "--css", "out/s.css", "--html", "nowhere/p.html", "a.png"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("tessaloom-cli: nowhere/p.html: ", 0), 0u) << run.err;
    EXPECT_EQ(ReadText(Out("s.css")), "old");

    run = Run({"build", "--css", "out", "a.png"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("out: is a folder"), std::string::npos) << run.err;

    auto files = FilesIn(dir_ / "out");
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"s.css", "z.zip"})) << "no temporary file is left";
}

TEST_F(CliEndToEnd, ExistingArchivesAreUpdated) {
    zip_t* archive = zip_open(Out("z.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    ASSERT_NE(archive, nullptr);
    // libzip reads the buffer when the archive is closed, not when the entry is added, so the
    // bytes must still be there at zip_close. The last argument 0 of zip_source_buffer leaves them
    // in the caller's hands, and the - 1 drops the closing zero.
    static const char kKeep[] = "keep me";
    zip_file_add(archive, "notes.txt", zip_source_buffer(archive, kKeep, sizeof kKeep - 1, 0), 0);
    // This entry has the name of one the package writes, so it has to be replaced, while notes.txt
    // has to be kept. One foreign entry and the three of the package make the 4 counted below.
    zip_file_add(archive, "sprite.png", zip_source_buffer(archive, kKeep, sizeof kKeep - 1, 0), 0);
    ASSERT_EQ(zip_close(archive), 0);

    const RunResult run = Run({"build", "--zip", "out/z.zip", "a.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto entries = ZipEntries(Out("z.zip"));
    EXPECT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries.at("notes.txt"), "keep me");
    EXPECT_NE(entries.at("sprite.png"), "keep me");
}

TEST_F(CliEndToEnd, AProjectWithoutSpritesWritesOnlyImagesAndProjects) {
    SheetDocument empty;
    empty.ResizeSheet(40, 50);
    SaveProjectFile(empty, Path("empty.tlp"));

    // Without sprites there is nothing to put in a stylesheet or a package. The message lists just
    // the options that cannot be met, but the PNG is held back as well, since the run fails as a
    // whole.
    RunResult run =
        Run({"render", "empty.tlp", "--png", "out/s.png", "--css", "out/s.css", "--zip", "out/z.zip"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no sprites"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--css and --zip"), std::string::npos) << run.err;
    EXPECT_TRUE(FilesIn(dir_ / "out").empty());

    run = Run({"render", "empty.tlp", "--png", "out/s.png", "--project", "out/again.tlp"});
    ASSERT_EQ(run.status, 0) << run.err;
    const RgbaImage png = DecodeFile(Out("s.png"));
    EXPECT_EQ(png, RgbaImage(40, 50));
    // The first line has 9 characters and the second 10, and the p that begins the pad line makes
    // 20.
    EXPECT_EQ(Run({"info", "out/again.tlp"}).out.substr(0, 20), "width\t40\nheight\t50\np");
}

TEST_F(CliEndToEnd, AnEmptyProjectFileIsAnEmptySheetAndStaysUntouched) {
    WriteFileAtomically(Path("zero.tlp"), std::string_view(""));
    const RunResult info = Run({"info", "zero.tlp"});
    ASSERT_EQ(info.status, 0) << info.err;
    // These are the defaults that a file of no bytes opens with: the sheet size, pad and prefix
    // match what the other tests get when they pass no options.
    EXPECT_EQ(info.out, "width\t512\nheight\t512\npad\t0\nprefix\tsprite-\nextra-css\t\nvertical\ttrue\n");
    EXPECT_EQ(fs::file_size(Path("zero.tlp")), 0u) << "inputs are only read";
}

TEST_F(CliEndToEnd, UnreadableProjectFailsNamingIt) {
    WriteFileAtomically(Path("bad.tlp"), std::string_view("this is no project file"));
    // One file exists but is not a project, the other does not exist. Both render and info have to
    // fail, and info must not print part of a listing before it notices.
    for (const std::string project : {"bad.tlp", "missing.tlp"}) {
        const RunResult run = Run({"render", project, "--css", "out/s.css"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind("tessaloom-cli: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(project), std::string::npos) << run.err;
        const RunResult info = Run({"info", project});
        EXPECT_EQ(info.status, 1);
        EXPECT_EQ(info.out, "");
    }
    EXPECT_TRUE(FilesIn(dir_ / "out").empty());
}

// A signal while the outputs wait in their temporary files: those go, every target stays as it
// was, and the run ends with the signal (a shell reports 128 + its number).
TEST_F(CliEndToEnd, SignalsDuringARunLeaveNoTemporaryFileAndEndWithTheSignal) {
    WriteFileAtomically(Out("s.css"), std::string_view("old"));
    for (const int signo : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signo);
        RunSettings holdBeforeCommit;
        // This program is used in place of the usual one because it obeys the variable set below:
        // it prints a line to standard error and waits when its outputs are ready but not yet
        // moved to their targets.
        holdBeforeCommit.program = kCliWithTestHooks;
        holdBeforeCommit.environment = {"TESSALOOM_TEST_HOLD_BEFORE_COMMIT=1"};
        RunningProgram run(
            dir_, {"build", "--css", "out/s.css", "--png", "out/s.png", "--zip", "out/z.zip", "a.png"},
            holdBeforeCommit);
        bool holding = false;
        // Polls for the printed line instead of sleeping a fixed time, up to 400 * 50 ms = 20
        // seconds. A signal sent earlier could arrive before any temporary file exists, and the
        // test would then prove nothing.
        for (int wait = 0; wait < 400 && !holding; ++wait) {
            holding = run.err().find("holding before commit") != std::string::npos;
            if (!holding) ::usleep(50000);
        }
        EXPECT_TRUE(holding) << "the run did not reach its commit within 20 seconds";
        // The count is 1 for the old s.css plus 3 temporary files. If the hold was not reached,
        // the run is ended with SIGKILL, which it cannot ignore, so that the wait for its end
        // below does not hang.
        EXPECT_EQ(FilesIn(dir_ / "out").size(), holding ? 4u : 1u) << "three outputs wait beside s.css";
        ::kill(run.pid(), holding ? signo : SIGKILL);
        // The run has to die of the signal itself after it has tidied up. An ordinary exit with a
        // status of its own would fail here, and would hide the interruption from a calling shell.
        EXPECT_EQ(run.finish().signal, signo);
        EXPECT_EQ(FilesIn(dir_ / "out"), std::vector<std::string>{"s.css"});
        EXPECT_EQ(ReadText(Out("s.css")), "old");
    }
}

// New outputs get 0666 less the umask the run started with, though several are saved at once on
// the pool's workers.
TEST_F(CliEndToEnd, NewOutputsGetTheUsualPermissionsLessTheUmask) {
    // The expected modes are 0644, 0640, 0600, 0664 and 0666 in this order. Several masks are
    // needed because a fixed mode, or one set to owner access alone as temporary files often have,
    // could match one of them by chance.
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}, mode_t{002}, mode_t{0}}) {
        SCOPED_TRACE(mask);
        // Starts each round with an empty folder, so that the files are new ones and the count of
        // 6 holds; a file left from the round before would already have a mode.
        fs::remove_all(dir_ / "out");
        fs::create_directory(dir_ / "out");
        RunSettings settings;
        settings.umask = mask;
        const RunResult run =
            Run({"build", "--css", "out/s.css", "--css-gz", "out/s.css.gz", "--html", "out/p.html", "--png",
                 "out/s.png", "--zip", "out/z.zip", "--project", "out/p.tlp", "a.png", "b.png"},
                settings);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> names = FilesIn(dir_ / "out");
        EXPECT_EQ(names.size(), 6u);
        for (const std::string& name : names) {
            struct stat st {};
            ASSERT_EQ(::stat(Out(name).c_str(), &st), 0) << name;
            // Masking with 07777 removes the bits for the file type and keeps the permission and
            // special bits.
            EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask) << name;
        }
    }
}

TEST_F(CliEndToEnd, OneFileNamedTwoWaysIsAUsageError) {
    fs::create_directory(dir_ / "out/sub");
    WriteFileAtomically(Out("a.css"), std::string_view("old"));
    // The link's target is relative to the link's own folder, so out/link.html leads to out/a.css.
    // The sub folder has to exist for the names that pass through it and back.
    fs::create_symlink("a.css", dir_ / "out/link.html");
    // Comparing the names as text would miss every one of these. If the run went ahead, the HTML
    // would replace the stylesheet written under the other name.
    for (const std::string second :
         {"out/sub/../a.css", "./out/a.css", "out/link.html", "out/sub/../link.html"}) {
        SCOPED_TRACE(second);
        const RunResult run = Run({"build", "--css", "out/a.css", "--html", second, "a.png"});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("--css and --html name the same file"), std::string::npos) << run.err;
    }
    EXPECT_EQ(ReadText(Out("a.css")), "old");
}

// Pipes, devices and sockets are refused before they are read, so none can hold the run up (a
// minute's alarm ends a run that waits) or feed it endless bytes; the files after them are never
// named.
TEST_F(CliEndToEnd, InputsThatAreNotFilesAreRefusedAtOnce) {
    // Opening a named pipe for reading waits until someone opens it for writing, and nobody does
    // so here. Reading it by mistake would therefore hang instead of failing.
    ASSERT_EQ(::mkfifo(Path("pipe.png").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = Path("sock.png");
    // The address has a small fixed field for the path, and a long temporary folder may not fit.
    // The comparison leaves room for the closing zero that strcpy adds; when the path is too long,
    // the socket case is skipped and the others still run.
    const bool haveSocket = socketPath.size() < sizeof address.sun_path;
    if (haveSocket) {
        std::strcpy(address.sun_path, socketPath.c_str());
        // Binding creates the socket's file in the folder, which is what the program is then given
        // as an input.
        ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    const struct {
        std::string input;
        std::string cause;
    } cases[] = {{"pipe.png", "is a named pipe, not a file"},
                 {"/dev/zero", "is a device, not a file"},
                 {"sock.png", "is a socket, not a file"},
                 {"out", "is a folder, not a file"}};
    for (const auto& c : cases) {
        if (c.input == "sock.png" && !haveSocket) continue;
        SCOPED_TRACE(c.input);
        const std::string expected = "tessaloom-cli: " + c.input + ": " + c.cause + "\n";
        // The pipe and the missing file after the tested input would give other messages, so an
        // exact match shows that the first bad input ends the run.
        RunResult run = Run({"build", "--css", "out/s.css", "a.png", c.input, "pipe.png", "missing.png"});
        EXPECT_EQ(run.status, 1);
        // An image argument that is a folder stands for the images in it; this one has none.
        EXPECT_EQ(run.err, c.input == "out"
                               ? "tessaloom-cli: out: the folder holds no BMP, PNG, JPEG, TIFF or GIF image\n"
                               : expected);
        // A project argument is never expanded, so for a folder render gives the plain refusal
        // where build looks for images inside.
        run = Run({"render", c.input, "--css", "out/s.css"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, expected);
    }
    ::close(sock);
    EXPECT_TRUE(FilesIn(dir_ / "out").empty());
}

TEST_F(CliEndToEnd, TextOutputsCanGoToStandardOutput) {
    // A pad of 0 and the prefix "sprite-" are what the program uses when no options are given, so
    // this sheet matches the runs below.
    const SheetDocument doc = DesktopSheet({"a.png"}, 0, "sprite-");
    RunResult run = Run({"build", "--css", "-", "--html", "out/p.html", "a.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, ToCodeBoxText(LinesToText(GenerateCSS(doc))));
    EXPECT_EQ(FilesIn(dir_ / "out"), std::vector<std::string>{"p.html"});
    // The value may also be joined to the option with an equals sign, which has to work for the
    // lone dash too.
    run = Run({"build", "--html=-", "a.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, ToCodeBoxText(LinesToText(GenerateHTML(doc))));

    // Images are refused for standard output, and two text outputs cannot share it: the dash
    // counts as one target, so it meets the same check as one file named twice. Both are usage
    // errors.
    run = Run({"build", "--png", "-", "a.png"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--png cannot be written to standard output"), std::string::npos) << run.err;
    run = Run({"build", "--css", "-", "--html", "-", "a.png"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("name the same file"), std::string::npos) << run.err;
}

TEST_F(CliEndToEnd, OutputNamesUpToTheLimitOfTheFileSystem) {
    // File systems commonly allow 255 bytes for a name. The outputs wait in temporary files beside
    // their targets, and these lengths leave room for at most 5 more bytes, so a temporary name
    // made by lengthening the target's name would fail.
    for (const std::size_t length : {250u, 253u, 255u}) {
        // The name has the given length in total. The package's name is cut from it: length - 5
        // letters n and a z, so 251 bytes for a length of 255, and never equal to the stylesheet's
        // name. Three rounds of two files make the 6 counted at the end.
        const std::string name = std::string(length - 4, 'n') + ".css";
        const RunResult run = Run(
            {"build", "--css", "out/" + name, "--zip", "out/" + name.substr(1, length - 5) + "z", "a.png"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(fs::exists(Out(name))) << length;
    }
    EXPECT_EQ(FilesIn(dir_ / "out").size(), 6u);
}

TEST_F(CliEndToEnd, BmpNamedAsJpegTakesTheJpegQuality) {
    const RunResult run = Run({"build", "--bmp", "out/x.jpg", "--jpeg-quality", "50", "a.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Quality 50 and a white background are passed explicitly here; the run gives no background,
    // so the equal bytes also pin white as its default.
    ExportSheetBmp(DesktopSheet({"a.png"}, 0, "sprite-"), Path("desktop.jpg"), 50, Rgba{255, 255, 255, 255});
    EXPECT_EQ(ReadText(Out("x.jpg")), ReadText(Path("desktop.jpg")));
}

// A stylesheet archive name without .gz is refused before any image is read: the pipe and the
// missing file after it are never looked at.
TEST_F(CliEndToEnd, GzipStylesheetNameIsCheckedBeforeAnyWork) {
    ASSERT_EQ(::mkfifo(Path("pipe.png").c_str(), 0600), 0);
    for (const char* image : {"pipe.png", "missing.png"}) {
        // Both options name out/s.css, so this run breaks two rules at once. Status 2 shows that
        // the check for repeated targets is made before the check of the .gz ending, which gives
        // status 1 in the next run.
        const RunResult run = Run({"build", "--css", "out/s.css", "--css-gz", "out/s.css", image});
        EXPECT_EQ(run.status, 2) << "the same file twice comes first";
        const RunResult gz = Run({"build", "--css-gz", "out/style.css", image});
        EXPECT_EQ(gz.status, 1);
        EXPECT_EQ(gz.err, "tessaloom-cli: out/style.css: Unhandled Archive Type\n");
    }
    EXPECT_TRUE(FilesIn(dir_ / "out").empty());
}

// The values are 64 bits wide, so the sums of position and size in the overlap check cannot
// overflow for any sheet the tests make.
struct PlacedSprite {
    std::string name;
    std::int64_t x = 0, y = 0, width = 0, height = 0;
};

// The sheet's size and the sprites, as info prints them.
struct SheetInfo {
    std::int64_t width = 0, height = 0;
    std::vector<PlacedSprite> sprites;
};

// Tells lines apart by their number of fields: 2 for a setting, 7 for a sprite. Other lines are
// passed over, including a setting with an empty value, because getline yields no field after a
// trailing tab. A size that is not found stays 0, which makes the inside check fail for real
// sprites.
SheetInfo ParseInfo(const std::string& text) {
    SheetInfo info;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
        if (fields.size() == 2 && fields[0] == "width") info.width = std::stoll(fields[1]);
        if (fields.size() == 2 && fields[0] == "height") info.height = std::stoll(fields[1]);
        if (fields.size() == 7) {
            info.sprites.push_back({fields[1], std::stoll(fields[3]), std::stoll(fields[4]),
                                    std::stoll(fields[5]), std::stoll(fields[6])});
        }
    }
    return info;
}

// Compares each pair once. Two sprites are apart when one ends at or before the start of the other
// along either axis, so touching edges are allowed: one at x = 0 with width 3 and one at x = 3
// pass. The padding between them is not checked.
void ExpectInsideWithoutOverlaps(const SheetInfo& info) {
    for (std::size_t i = 0; i < info.sprites.size(); ++i) {
        const PlacedSprite& a = info.sprites[i];
        EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.width <= info.width && a.y + a.height <= info.height)
            << a.name;
        for (std::size_t j = 0; j < i; ++j) {
            const PlacedSprite& b = info.sprites[j];
            const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                               b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << a.name << " overlaps " << b.name;
        }
    }
}

TEST_F(CliEndToEnd, MaxRectsGivesACompactSheetWithoutOverlaps) {
    std::vector<std::string> args{"build", "--layout",  "maxrects", "--sort", "area",     "--pad",
                                  "2",     "--project", "p.tlp",    "--png",  "out/s.png"};
    // The remainders spread the sizes without a random source, so every run packs the same set.
    // For i = 1 the picture is 5 + 7 = 12 wide and 4 + 11 = 15 high; the widths stay within 5 to
    // 26 and the heights within 4 to 21.
    for (int i = 0; i < 12; ++i) {
        const std::string name = "m" + std::to_string(i) + ".png";
        WriteImage(name,
                   RgbaImage(5 + (i * 7) % 23, 4 + (i * 11) % 19, Rgba{std::uint8_t(i * 20), 9, 9, 255}));
        args.push_back(name);
    }
    const RunResult built = Run(args);
    ASSERT_EQ(built.status, 0) << built.err;
    const RunResult info = Run({"info", "p.tlp"});
    ASSERT_EQ(info.status, 0) << info.err;
    const SheetInfo sheet = ParseInfo(info.out);
    ASSERT_EQ(sheet.sprites.size(), 12u);
    ExpectInsideWithoutOverlaps(sheet);
    // Far narrower than the 512 wide column that placement starts from.
    EXPECT_LT(sheet.width, 100);
    // The image and the project come from the same run, so the packed size has to show in both.
    const RgbaImage png = DecodeFile(Out("s.png"));
    EXPECT_EQ(png.width(), sheet.width);
    EXPECT_EQ(png.height(), sheet.height);
}

// Column and row alone are the placement of adding, so they change no byte of any output.
TEST_F(CliEndToEnd, ColumnAndRowLayoutsAreThePlacementOfAdding) {
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> pairs{
        {{}, {"--layout", "column"}}, {{"--horizontal"}, {"--layout", "row"}}};
    for (const auto& [plain, layout] : pairs) {
        // Each pair is run into two folders with the same file names inside, so the options are
        // the only difference between the runs.
        for (const auto& [folder, options] : {std::pair{"plain", plain}, std::pair{"layout", layout}}) {
            fs::create_directory(dir_ / folder);
            std::vector<std::string> args{"build", "--pad", "1"};
            args.insert(args.end(), options.begin(), options.end());
            for (const std::string kind : {"zip", "css", "png", "project"}) {
                args.insert(args.end(), {"--" + kind, std::string(folder) + "/out." + kind});
            }
            args.insert(args.end(), {"a.png", "b.png", "c.png"});
            ASSERT_EQ(Run(args).status, 0);
        }
        // The ZIP package differs only in its entries' time stamps.
        EXPECT_EQ(ZipEntries(Path("plain/out.zip")), ZipEntries(Path("layout/out.zip")));
        for (const std::string kind : {"css", "png", "project"}) {
            EXPECT_EQ(ReadFileBytes(Path("plain/out." + kind)), ReadFileBytes(Path("layout/out." + kind)))
                << kind;
        }
        // The folders are removed before the next pair. A package that already exists is updated
        // instead of made anew, so files left here would mix into the next comparison.
        fs::remove_all(dir_ / "plain");
        fs::remove_all(dir_ / "layout");
    }
}

TEST_F(CliEndToEnd, PackKeepsPinnedSpritesAndRewritesOnlyTheProjectItWrites) {
    SheetDocument doc;
    doc.Pad = 1;
    for (int i = 0; i < 6; ++i) {
        const int index = doc.AddSprite(RgbaImage(6 + i, 5, Rgba{9, std::uint8_t(i * 30), 9, 255}),
                                        "s" + std::to_string(i) + ".png", "s" + std::to_string(i));
        doc.MoveSprite(index, 0, i * 20);
    }
    // Takes one sprite out of the left-hand column, where the other five stay, and pins it. It
    // covers columns 17 to 24 and rows 13 to 17, so it overlaps none of them before packing.
    doc.MoveSprite(2, 17, 13);
    doc.SetSpritePinned(2, true);
    SaveProjectFile(doc, Path("p.tlp"));
    const Bytes original = ReadFileBytes(Path("p.tlp"));

    // With --project the result goes to the named file and the input has to keep its bytes; the
    // run below has no such option and rewrites the project it read.
    const RunResult elsewhere = Run({"pack", "--layout", "shelf", "p.tlp", "--project", "out/q.tlp"});
    ASSERT_EQ(elsewhere.status, 0) << elsewhere.err;
    EXPECT_EQ(ReadFileBytes(Path("p.tlp")), original);

    const RunResult inPlace = Run({"pack", "--layout", "maxrects", "p.tlp", "--css", "out/s.css"});
    ASSERT_EQ(inPlace.status, 0) << inPlace.err;
    EXPECT_NE(ReadFileBytes(Path("p.tlp")), original);
    EXPECT_TRUE(fs::exists(Out("s.css")));
    for (const std::string project : {"out/q.tlp", "p.tlp"}) {
        const RunResult info = Run({"info", project});
        ASSERT_EQ(info.status, 0) << info.err;
        const SheetInfo sheet = ParseInfo(info.out);
        ASSERT_EQ(sheet.sprites.size(), 6u) << project;
        // Index 2 is still the pinned sprite, so packing changes positions but not the order of
        // the sprites.
        EXPECT_EQ(sheet.sprites[2].x, 17) << project;
        EXPECT_EQ(sheet.sprites[2].y, 13) << project;
        ExpectInsideWithoutOverlaps(sheet);
    }
    // The listing that info prints is parsed for places and sizes alone, so the pin itself is
    // checked by opening the project.
    SheetDocument reopened;
    OpenProjectFile(reopened, Path("p.tlp"), SheetSettings{});
    EXPECT_TRUE(reopened.Sprite(2).Pinned);
}

// a.png has a half-transparent pixel, which blending the picture over itself would thicken.
TEST_F(CliEndToEnd, SharedIdenticalPicturesAreComposedOnceAlsoWhenRendered) {
    const RunResult built = Run({"build", "--share-identical", "--project", "p.tlp", "--sheet-png",
                                 "out/built.png", "a.png", "b.png", "a.png"});
    ASSERT_EQ(built.status, 0) << built.err;
    const SheetInfo sheet = ParseInfo(Run({"info", "p.tlp"}).out);
    ASSERT_EQ(sheet.sprites.size(), 3u);
    EXPECT_EQ(sheet.sprites[2].x, sheet.sprites[0].x);
    EXPECT_EQ(sheet.sprites[2].y, sheet.sprites[0].y);
    ASSERT_EQ(Run({"render", "p.tlp", "--sheet-png", "out/rendered.png"}).status, 0);
    const RgbaImage rendered = DecodeFile(Out("rendered.png"));
    EXPECT_EQ(rendered, DecodeFile(Out("built.png")));
    // Drawn twice, the pixel's alpha of 128 would rise to about 192, since the second layer covers
    // half of what the first left open. The render has to find the shared place again from the
    // project alone.
    EXPECT_EQ(rendered.at(int(sheet.sprites[0].x) + 1, int(sheet.sprites[0].y) + 1), (Rgba{0, 0, 0, 128}));
}

TEST_F(CliEndToEnd, ASetTooLargeForTheLargestSideIsRefusedAndNothingIsWritten) {
    // b.png is 4 rows high and cannot fit a side of 3, whatever the arrangement.
    const RunResult built =
        Run({"build", "--layout", "shelf", "--max-size", "3", "--png", "out/s.png", "a.png", "b.png"});
    EXPECT_EQ(built.status, 1);
    EXPECT_NE(built.err.find("3 pixels"), std::string::npos) << built.err;
    EXPECT_TRUE(FilesIn(dir_ / "out").empty());

    ASSERT_EQ(Run({"build", "--project", "p.tlp", "a.png", "b.png", "c.png"}).status, 0);
    const Bytes original = ReadFileBytes(Path("p.tlp"));
    // Each picture fits a side of 4 and their 15 pixels are fewer than 16, but a.png and b.png
    // need 3 + 2 = 5 columns side by side or 2 + 4 = 6 rows stacked. The refusal has to come
    // before the project is rewritten in place.
    const RunResult packed =
        Run({"pack", "--layout", "maxrects", "--max-size", "4", "p.tlp", "--css", "out/s.css"});
    EXPECT_EQ(packed.status, 1);
    EXPECT_NE(packed.err.find("p.tlp"), std::string::npos) << packed.err;
    EXPECT_EQ(ReadFileBytes(Path("p.tlp")), original);
    EXPECT_TRUE(FilesIn(dir_ / "out").empty());
}

// A sheet of many colours and alphas, beyond what 256 palette entries can hold closely.
RgbaImage ManyColours(int width, int height) {
    RgbaImage image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // For sides up to 64, red and green alone differ for every pixel, so a 64 x 64 picture
            // has 4096 colours. Alpha stays within 128 to 255, so no pixel is fully transparent:
            // (10, 20) gives 40, 80, 330 - 256 = 74 and 128 + 72 = 200.
            image.at(x, y) = Rgba{std::uint8_t(x * 4), std::uint8_t(y * 4),
                                  std::uint8_t((x * 7 + y * 13) % 256), std::uint8_t(128 + (x * y) % 128)};
        }
    }
    return image;
}

TEST_F(CliEndToEnd, OptimizedSheetPngHasTheSamePixelsAndIsNotLarger) {
    WriteImage("many.png", ManyColours(64, 64));
    ASSERT_EQ(Run({"build", "--sheet-png", "out/plain.png", "a.png", "many.png", "b.png"}).status, 0);
    const RunResult optimized =
        Run({"build", "--sheet-png", "out/small.png", "--optimize", "a.png", "many.png", "b.png"});
    ASSERT_EQ(optimized.status, 0) << optimized.err;
    EXPECT_EQ(DecodeFile(Out("small.png")), DecodeFile(Out("plain.png")));
    // Equal sizes are allowed, since the optimizer may find nothing to gain. The pixels have to
    // match exactly, so it may not reduce colours.
    EXPECT_LE(fs::file_size(Out("small.png")), fs::file_size(Out("plain.png")));
}

TEST_F(CliEndToEnd, WebpReadsBackWithTheComposedPixels) {
    ASSERT_EQ(
        Run({"build", "--sheet-png", "out/s.png", "--webp", "out/s.webp", "a.png", "b.png", "c.png"}).status,
        0);
    const Bytes webp = ReadFileBytes(Out("s.webp"));
    int width = 0, height = 0;
    // The decoder allocates the buffer and returns null on failure; it has to be released with
    // WebPFree.
    std::uint8_t* decoded = WebPDecodeRGBA(webp.data(), webp.size(), &width, &height);
    ASSERT_NE(decoded, nullptr);
    const RgbaImage png = DecodeFile(Out("s.png"));
    // The sizes are asserted before the buffers are compared, because memcmp runs over the PNG's
    // pixel count and would read past a smaller WebP image.
    ASSERT_EQ(width, png.width());
    ASSERT_EQ(height, png.height());
    // Compares all four channels of every pixel, so colour hidden under full transparency counts
    // as well and lossy encoding would fail.
    EXPECT_EQ(std::memcmp(decoded, png.data(), png.pixelCount() * sizeof(Rgba)), 0);
    WebPFree(decoded);
}

TEST_F(CliEndToEnd, APaletteThatCannotReachItsQualityIsRefusedAndNothingIsWritten) {
    WriteImage("many.png", ManyColours(64, 64));
    // The 4096 colours of the picture are far more than 256 palette entries can match at this
    // quality. The message has to name the output concerned, and the stylesheet, which needs no
    // palette, is held back with it.
    const RunResult strict =
        Run({"build", "--palette", "99-100", "--sheet-png", "out/s.png", "--css", "out/s.css", "many.png"});
    EXPECT_EQ(strict.status, 1);
    EXPECT_NE(strict.err.find("out/s.png"), std::string::npos) << strict.err;
    EXPECT_NE(strict.err.find("quality"), std::string::npos) << strict.err;
    EXPECT_TRUE(FilesIn(dir_ / "out").empty());
}

}  // namespace
}  // namespace tl
