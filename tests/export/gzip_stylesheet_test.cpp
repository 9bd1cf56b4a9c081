/*
 * Saves a stylesheet into gzip files and checks the exact bytes and the fate of members already
 * there. Such a file is a chain of members, each with a header, deflate data and a trailer; a
 * member named style.css is replaced where it stands, otherwise a new one goes at the end.
 * MemberNames walks the chain itself, while Gunzip has the gzip tool join the contents, so tests
 * using the tool skip when it is absent. The others pass wrong names, damaged files or an
 * unwritable folder and require an error with existing files unchanged.
 */
#include "export/gzip_stylesheet.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/error.h"
#include "export/export_test_support.h"

namespace tl {
namespace {

using namespace encode_test;

const std::string kCss = ".icon\r\n{ display: block; }\r\n\r\n.icon-a { width: 16px; }\r\n";

bool NoGzip() { return !HaveTool("gzip"); }
// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave only the helper and the test would go on.
#define SKIP_WITHOUT_GZIP() \
    if (NoGzip()) GTEST_SKIP() << "gzip is not installed"

// The member names in order, as the gzip tool lists them is not per member, so read the headers
// here: every member of these files has FNAME set or not, and nothing else.
std::vector<std::string> MemberNames(const Bytes& file) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < file.size()) {
        // A member has at least a 10-byte header and an 8-byte trailer, so fewer than 18 bytes
        // cannot hold one.
        if (file.size() - at < 18 || file[at] != 0x1F || file[at + 1] != 0x8B)
            throw std::runtime_error("not a member");
        const std::uint8_t flags = file[at + 3];
        std::size_t p = at + 10;
        std::string name = "(none)";
        // Flag 0x08 says that a zero-terminated name follows the fixed 10 bytes; the data then
        // starts after that zero.
        if (flags & 0x08) {
            const std::size_t end = std::find(file.begin() + p, file.end(), 0) - file.begin();
            name.assign(file.begin() + p, file.begin() + end);
            p = end + 1;
        }
        names.push_back(name);
        z_stream z{};
        // Negative window bits select raw deflate, because the gzip header has already been
        // stepped over here.
        inflateInit2(&z, -15);
        std::uint8_t sink[4096];
        z.next_in = const_cast<Bytef*>(file.data() + p);
        z.avail_in = static_cast<uInt>(file.size() - p);
        int code;
        // The output is overwritten on each pass, as only the length of the compressed data is
        // wanted. Data cut short ends the loop too, since inflate then returns an error code
        // instead of Z_OK.
        do {
            z.next_out = sink;
            z.avail_out = sizeof sink;
            code = inflate(&z, Z_NO_FLUSH);
        } while (code == Z_OK);
        // What inflate did not consume belongs to the trailer and later members. The next member
        // starts after the consumed bytes plus 8 for CRC-32 and length.
        const std::size_t used = file.size() - p - z.avail_in;
        inflateEnd(&z);
        if (code != Z_STREAM_END) throw std::runtime_error("bad member data");
        at = p + used + 8;
    }
    return names;
}

// Feeds the file through standard input, so the tool does not judge its name. The contents of all
// members come out joined in file order.
std::string Gunzip(const std::string& path, int* status) {
    return RunCommand("gzip -dc < " + Quoted(path), status);
}

TEST(GzipStylesheet, NewFileHasOneMemberWithTheFixedHeader) {
    SKIP_WITHOUT_GZIP();
    TempFolder folder;
    const std::string path = folder.file("style.css.gz");
    WriteGzipStylesheet(path, kCss);
    const Bytes file = ReadFile(path);
    // Ten fixed bytes, then "style.css" and its closing zero, make 20, the offset where the data
    // starts below. The time stamp bytes are zero, so the header does not change from one save to
    // the next.
    const std::vector<std::uint8_t> header = {0x1F, 0x8B, 8,   0x08, 0,   0,   0,   0,   2,   0,
                                              's',  't',  'y', 'l',  'e', '.', 'c', 's', 's', 0};
    ASSERT_GT(file.size(), header.size() + 8);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 20), header);

    // The data is zlib's raw deflate at its default level, then CRC-32 and length, low byte first.
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives an upper limit for the compressed size, so a single call with Z_FINISH
    // can complete; the buffer is then cut to the bytes really written.
    Bytes expected(deflateBound(&z, kCss.size()));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(kCss.data()));
    z.avail_in = static_cast<uInt>(kCss.size());
    z.next_out = expected.data();
    z.avail_out = static_cast<uInt>(expected.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    expected.resize(z.total_out);
    deflateEnd(&z);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(kCss.data()), static_cast<uInt>(kCss.size()));
    for (int i = 0; i < 4; ++i) expected.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    // For the 56 bytes of kCss this appends 56, 0, 0, 0.
    for (int i = 0; i < 4; ++i) expected.push_back(static_cast<std::uint8_t>(kCss.size() >> (8 * i)));
    EXPECT_EQ(Bytes(file.begin() + 20, file.end()), expected);

    int status = -1;
    RunCommand("gzip -t " + Quoted(path), &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Gunzip(path, &status), kCss);
    EXPECT_EQ(status, 0);
}

TEST(GzipStylesheet, UpdatingReplacesStyleCssAndKeepsOtherMembersInOrder) {
    SKIP_WITHOUT_GZIP();
    TempFolder folder;
    WriteFile(folder.file("a.txt"), AsBytes("first\n"));
    WriteFile(folder.file("style.css"), AsBytes("old style\n"));
    WriteFile(folder.file("b.txt"), AsBytes("last\n"));
    const std::string path = folder.file("Bundle.CSS.GZ");  // the extension in any letter case
    int status = -1;
    // Named members from the gzip tool (with their time stamps), and one without a name.
    RunCommand("cd " + Quoted(folder.path().string()) +
                   " && gzip -cN a.txt > Bundle.CSS.GZ && gzip -cN style.css >> Bundle.CSS.GZ"
                   " && gzip -cn b.txt >> Bundle.CSS.GZ",
               &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(MemberNames(ReadFile(path)), (std::vector<std::string>{"a.txt", "style.css", "(none)"}));

    WriteGzipStylesheet(path, "first save\r\n");
    // The second save must find the member written by the first and replace it, so the names still
    // show one style.css, in the middle.
    WriteGzipStylesheet(path, kCss);

    EXPECT_EQ(MemberNames(ReadFile(path)), (std::vector<std::string>{"a.txt", "style.css", "(none)"}));
    RunCommand("gzip -t " + Quoted(path), &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Gunzip(path, &status), "first\n" + kCss + "last\n");
    EXPECT_EQ(status, 0);
}

TEST(GzipStylesheet, AppendsWhenNoMemberIsNamedStyleCss) {
    SKIP_WITHOUT_GZIP();
    TempFolder folder;
    WriteFile(folder.file("other.css"), AsBytes("other\n"));
    int status = -1;
    RunCommand("cd " + Quoted(folder.path().string()) + " && gzip -cN other.css > pack.gz", &status);
    ASSERT_EQ(status, 0);
    const std::string path = folder.file("pack.gz");
    WriteGzipStylesheet(path, kCss);
    EXPECT_EQ(MemberNames(ReadFile(path)), (std::vector<std::string>{"other.css", "style.css"}));
    EXPECT_EQ(Gunzip(path, &status), "other\n" + kCss);
}

TEST(GzipStylesheet, RefusesOtherExtensionsAndFilesThatAreNotGzip) {
    TempFolder folder;
    // Names without the ".gz" extension: nothing is created.
    for (const char* name : {"style.css", "style.zip", "style.gz.css", "gz"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.file(name);
        try {
            WriteGzipStylesheet(path, kCss);
            ADD_FAILURE() << "not refused";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), "Unhandled Archive Type");
        }
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // An existing ".gz" file that is not gzip stays as it was.
    const std::string path = folder.file("notes.gz");
    const Bytes notes = {'n', 'o', 't', ' ', 'g', 'z', 'i', 'p'};
    WriteFile(path, notes);
    try {
        WriteGzipStylesheet(path, kCss);
        ADD_FAILURE() << "not refused";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "Unhandled Archive Type");
    }
    EXPECT_EQ(ReadFile(path), notes);
}

TEST(GzipStylesheet, DamagedGzipFilesAreReportedAndLeftAlone) {
    TempFolder folder;
    const std::string good = folder.file("good.gz");
    WriteGzipStylesheet(good, kCss + kCss);
    const Bytes whole = ReadFile(good);
    struct Case {
        const char* label;
        Bytes bytes;
    };
    std::vector<Case> cases;
    // The header is 20 bytes long, so 15 bytes end inside the name, 24 bytes end four bytes into
    // the data, and dropping the last 3 leaves five of the eight trailer bytes.
    cases.push_back({"cut in the header", Bytes(whole.begin(), whole.begin() + 15)});
    cases.push_back({"cut in the data", Bytes(whole.begin(), whole.begin() + 24)});
    cases.push_back({"cut in the trailer", Bytes(whole.begin(), whole.end() - 3)});
    Bytes badCrc = whole;
    // The trailer holds the CRC in its first four bytes, at size - 8 to size - 5, so this flips
    // one bit of the CRC and leaves the length intact.
    badCrc[badCrc.size() - 6] ^= 1;
    cases.push_back({"wrong CRC", badCrc});
    Bytes garbage = whole;
    garbage.insert(garbage.end(), {'x', 'y', 'z'});
    cases.push_back({"bytes after the last member", garbage});
    Bytes method = whole;
    // The third header byte is the compression method, where 8 means deflate.
    method[2] = 7;
    cases.push_back({"unknown method", method});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = folder.file("damaged.gz");
        WriteFile(path, c.bytes);
        try {
            WriteGzipStylesheet(path, kCss);
            ADD_FAILURE() << "not refused";
        } catch (const Error& error) {
            // Unlike the refusal of other file types, these errors must name the damaged file.
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        }
        EXPECT_EQ(ReadFile(path), c.bytes);
    }
}

TEST(GzipStylesheet, EmptyExistingFileAndEmptyTextGiveOneValidMember) {
    SKIP_WITHOUT_GZIP();
    TempFolder folder;
    const std::string path = folder.file("empty.gz");
    // An empty file has no members and counts as a valid start, not as a file that is not gzip.
    WriteFile(path, Bytes{});
    WriteGzipStylesheet(path, "");
    int status = -1;
    EXPECT_EQ(Gunzip(path, &status), "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(MemberNames(ReadFile(path)), std::vector<std::string>{"style.css"});
}

TEST(GzipStylesheet, UnwritableFolderLeavesTheOldFile) {
    TempFolder folder;
    const std::string path = folder.file("kept.css.gz");
    WriteGzipStylesheet(path, "old");
    const Bytes old = ReadFile(path);
    std::filesystem::permissions(folder.path(),
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    // Updating reads the existing members first, so the restricted user needs read access to the
    // file and access to the folder. Without these the save would fail on reading and not on the
    // write under test.
    std::filesystem::permissions(path, std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    std::filesystem::permissions(folder.path(),
                                 std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    const int code = RunRestricted(
        [&] {
            // Returns 1 if the save succeeded, 2 if the error does not name the file, and 0 if it
            // does.
            try {
                WriteGzipStylesheet(path, kCss);
                return 1;
            } catch (const Error& error) {
                return std::string(error.what()).find(path) == std::string::npos ? 2 : 0;
            }
        },
        true);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFile(path), old);
}

}  // namespace
}  // namespace tl
