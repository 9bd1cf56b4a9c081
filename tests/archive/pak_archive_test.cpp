/*
 * Pins down the PAK container's byte format and its error messages by comparing whole archives
 * with bytes assembled by hand. Header, Record and Concat build the expected layout: a 12-byte
 * header, the entries' data, then a directory of 128-byte records. The same helpers produce
 * damaged archives for the reading tests. Some tests use files in a temporary folder, where
 * creating and opening matter, and others a MemoryStream whose bytes can be inspected directly;
 * ErrorOf turns a thrown Error into text to compare.
 */
#include "archive/pak_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "project/project_test_support.h"

namespace tl {
namespace {

using testing::ReadAll;
using testing::TempFolder;
using testing::WriteAll;

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Writes the lowest byte first, independent of the machine's byte order. The cast to unsigned
// makes the shifts well defined for negative values too: 15 gives 0F 00 00 00 and -1 gives FF FF
// FF FF.
void PutLe32(Bytes& out, std::int32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
}

// Twelve bytes: the signature, then where the directory starts and its length in bytes, not in
// records. Values are not checked, so tests can state impossible ones.
Bytes Header(std::int32_t directoryOffset, std::int32_t directorySize) {
    Bytes out = Text("PACK");
    PutLe32(out, directoryOffset);
    PutLe32(out, directorySize);
    return out;
}

// One 128-byte directory record: a 120-byte name field padded with zeros, then the data's offset
// from the start of the file and its size. The name must not exceed 120 bytes, since it is copied
// into the field without a check.
Bytes Record(std::string_view name, std::int32_t offset, std::int32_t size) {
    Bytes out(120, 0);
    std::memcpy(out.data(), name.data(), name.size());
    PutLe32(out, offset);
    PutLe32(out, size);
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Returns the message of the Error that the action throws. The fixed text for the case without an
// error differs from the expected messages, so a missing throw shows up as a failed comparison.
// Exceptions of other types pass through and fail the test.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(PakArchive, NewArchiveIsTheTwelveByteHeader) {
    TempFolder folder;
    const std::string path = folder / "empty.tlp";
    WriteAll(path, Text("old content that must go"));
    TGLVfsPAK pak;
    pak.OpenArchive(path, TGLVfsPAK::OpenMode::CreateNew);
    EXPECT_TRUE(pak.EntryNames().empty());
    // The old content is gone, and the empty directory starts right behind the header, at byte 12.
    EXPECT_EQ(ReadAll(path), Header(12, 0));
}

TEST(PakArchive, TwoEntriesGiveTheExactLayoutAndStayReadableAfterEachAddition) {
    TempFolder folder;
    const std::string path = folder / "two.tlp";
    TGLVfsPAK pak;
    pak.OpenArchive(path, TGLVfsPAK::OpenMode::CreateNew);
    pak.AddEntry("a", "", Text("abc"));
    // Three data bytes behind the 12-byte header put the directory at 15. Comparing here as well
    // as at the end shows that the file is complete after each addition, while the container is
    // still open.
    EXPECT_EQ(ReadAll(path), Concat({Header(15, 128), Text("abc"), Record("a", 12, 3)}));
    pak.AddEntry("b", "", Text("defgh"));

    // The new data takes the place of the old directory at byte 15, and a directory with both
    // records follows at 12 + 3 + 5 = 20. The total is 20 + 2 * 128 = 276 bytes.
    const Bytes expected =
        Concat({Header(20, 256), Text("abcdefgh"), Record("a", 12, 3), Record("b", 15, 5)});
    ASSERT_EQ(expected.size(), 276u);
    EXPECT_EQ(ReadAll(path), expected);

    // A second container reads what the first wrote.
    TGLVfsPAK reader;
    reader.OpenArchive(path, TGLVfsPAK::OpenMode::OpenExisting);
    EXPECT_EQ(reader.EntryNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(reader.ReadEntry("b"), Text("defgh"));
    EXPECT_EQ(reader.ReadEntry("a"), Text("abc"));
}

// Slash, backslash and colon all count as separators, whatever the platform, and the last of any
// kind decides: "a/b\c:d.png" leaves "d.png". The prefix is put in front afterwards, so its own
// slash survives.
TEST(PakArchive, StoresOnlyTheNameBehindTheLastSeparatorAfterThePrefix) {
    struct Case {
        const char* name;
        const char* prefix;
        const char* stored;
    } cases[] = {
        {"C:\\art\\icon.png", "", "icon.png"}, {"/home/me/art/icon.png", "", "icon.png"},
        {"C:icon.png", "", "icon.png"},        {"a/b\\c:d.png", "sprites/", "sprites/d.png"},
        {"plain.png", "", "plain.png"},
    };
    for (const Case& c : cases) {
        auto stream = std::make_shared<MemoryStream>();
        TGLVfsPAK pak;
        pak.OpenArchive(stream, "memory");
        pak.AddEntry(c.name, c.prefix, Text("x"));
        EXPECT_EQ(pak.EntryNames(), std::vector<std::string>{c.stored}) << c.name;
        const Bytes& bytes = stream->bytes();
        // The single data byte ends at 13, where the first record's name begins. Reading it as a C
        // string also checks that a zero byte ends the name.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 13), c.stored) << c.name;
    }
}

TEST(PakArchive, LooksUpNamesIgnoringLetterCaseAndFindsTheFirstOfTwo) {
    TGLVfsPAK pak;
    pak.OpenArchive(std::make_shared<MemoryStream>(), "memory");
    pak.AddEntry("icon.png", "", Text("first"));
    pak.AddEntry("layers.xml", "", Text("<x/>"));
    // Adding a name that differs just in letter case is allowed and replaces nothing. Lookup by
    // name then yields the earlier entry, and the later one stays reachable by its index, 2.
    pak.AddEntry("Icon.PNG", "", Text("second"));
    pak.AddEntry("empty", "", {});

    EXPECT_TRUE(pak.HasEntry("LAYERS.XML"));
    EXPECT_EQ(pak.ReadEntry("LAYERS.XML"), Text("<x/>"));
    EXPECT_EQ(pak.ReadEntry("ICON.png"), Text("first"));
    EXPECT_EQ(pak.ReadEntryAt(2), Text("second"));
    // An entry without data is found and yields empty bytes, unlike a missing name, which yields
    // no value at all.
    EXPECT_EQ(pak.ReadEntry("empty"), Bytes{});
    EXPECT_FALSE(pak.HasEntry("layers"));
    EXPECT_FALSE(pak.ReadEntry("missing.png").has_value());
    // Letters beyond ASCII are compared byte for byte.
    pak.AddEntry("\xC9t\xE9.png", "", Text("e"));
    EXPECT_TRUE(pak.HasEntry("\xC9T\xE9.PNG"));
    EXPECT_FALSE(pak.HasEntry("\xE9t\xE9.png"));
}

// A file of zero bytes is the exception among files without a signature: opening it writes the
// empty header to disk at once, before any entry is added.
TEST(PakArchive, OpeningAnEmptyFileMakesItAnEmptyArchive) {
    TempFolder folder;
    const std::string path = folder / "empty.tlp";
    WriteAll(path, {});
    TGLVfsPAK pak;
    pak.OpenArchive(path, TGLVfsPAK::OpenMode::OpenExisting);
    EXPECT_TRUE(pak.EntryNames().empty());
    EXPECT_FALSE(pak.HasEntry("layers.xml"));
    EXPECT_EQ(ReadAll(path), Header(12, 0));
}

TEST(PakArchive, ExtendsAnExistingArchive) {
    TempFolder folder;
    const std::string path = folder / "grow.tlp";
    {
        TGLVfsPAK pak;
        pak.OpenArchive(path, TGLVfsPAK::OpenMode::CreateNew);
        pak.AddEntry("a", "", Text("abc"));
    }
    TGLVfsPAK pak;
    pak.OpenArchive(path, TGLVfsPAK::OpenMode::OpenExisting);
    pak.AddEntry("b", "", Text("defgh"));
    // Same bytes as when both entries are added in one session, so reopening leaves no trace in
    // the layout.
    EXPECT_EQ(ReadAll(path),
              Concat({Header(20, 256), Text("abcdefgh"), Record("a", 12, 3), Record("b", 15, 5)}));
}

// The signature is judged before the header's completeness. Three bytes are therefore reported as
// the wrong kind of file, while "PACK" plus one byte passes the signature and fails as a header
// cut at byte 5 of 12.
TEST(PakArchive, RefusesFilesOfOtherKindsWithTheirMessages) {
    TempFolder folder;
    struct Case {
        const char* label;
        Bytes content;
        std::string messageAfterPath;  // empty: the message is the cut header's alone
    } cases[] = {
        {"compressed", Concat({Text("PACZ"), Header(12, 0)}),
         " - This is a compressed PAK file. This version of software does not support Compressed Pak files."},
        {"lower case", Text("pack\x0c\x00\x00\x00\x00\x00\x00\x00"), " - This is not PAK file"},
        {"other", Text("GIF89a and more bytes"), " - This is not PAK file"},
        {"three bytes", Text("PAC"), " - This is not PAK file"},
        {"header cut", Text("PACK\x0c"), ""},
    };
    for (const Case& c : cases) {
        const std::string path = folder / c.label;
        WriteAll(path, c.content);
        TGLVfsPAK pak;
        const std::string expected = c.messageAfterPath.empty()
                                         ? "Stream read error: the file ends at byte 5 of 12"
                                         : path + c.messageAfterPath;
        EXPECT_EQ(ErrorOf([&] { pak.OpenArchive(path, TGLVfsPAK::OpenMode::OpenExisting); }), expected)
            << c.label;
        EXPECT_FALSE(pak.HasActiveArchive()) << c.label;
        // A refused open must leave the file as it was, unlike the empty file, which is turned
        // into an archive.
        EXPECT_EQ(ReadAll(path), c.content) << c.label;
    }
}

// Both modes give the same message. Creating an archive does not create missing parent folders,
// and a path that names a folder is refused in either mode.
TEST(PakArchive, ReportsFilesThatCannotBeOpened) {
    TempFolder folder;
    const std::string missing = folder / "missing.tlp";
    const std::string inMissingFolder = folder / "no/such/folder.tlp";
    const std::string aFolder = folder.path().string();
    TGLVfsPAK pak;
    EXPECT_EQ(ErrorOf([&] { pak.OpenArchive(missing, TGLVfsPAK::OpenMode::OpenExisting); }),
              "Unable to open file \"" + missing + "\"");
    EXPECT_EQ(ErrorOf([&] { pak.OpenArchive(inMissingFolder, TGLVfsPAK::OpenMode::CreateNew); }),
              "Unable to open file \"" + inMissingFolder + "\"");
    for (auto mode : {TGLVfsPAK::OpenMode::OpenExisting, TGLVfsPAK::OpenMode::CreateNew}) {
        EXPECT_EQ(ErrorOf([&] { pak.OpenArchive(aFolder, mode); }),
                  "Unable to open file \"" + aFolder + "\"");
    }
    EXPECT_FALSE(pak.HasActiveArchive());
}

// Opening an existing archive demands write access even if nothing is added afterwards. The
// superuser bypasses permission bits, so the test would prove nothing there.
TEST(PakArchive, AReadOnlyFileCannotBeOpened) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write read-only files";
    TempFolder folder;
    const std::string path = folder / "locked.tlp";
    WriteAll(path, Header(12, 0));
    ::chmod(path.c_str(), 0444);
    TGLVfsPAK pak;
    EXPECT_EQ(ErrorOf([&] { pak.OpenArchive(path, TGLVfsPAK::OpenMode::OpenExisting); }),
              "Unable to open file \"" + path + "\"");
}

// Every count and size is checked against the length of the bytes before anything is allocated,
// and a file cut short says where it ended and how far it should have gone.
TEST(PakArchive, HostileDirectoriesGiveStreamReadError) {
    const Bytes data = Text("abc");
    // The expected numbers are the actual length and the end that the directory claims. Header,
    // data and one record make 12 + 3 + 128 = 143 bytes, while two records from byte 15 would end
    // at 271. In the last case the size is cut to whole records first, 0x7FFFFF80, and the sum
    // 2147483647 + 2147483520 = 4294967167 needs more than 32 bits. A negative offset has no
    // meaningful end, so its message carries no numbers.
    struct Case {
        const char* label;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"2 GiB directory in 12 bytes", Header(12, 0x7FFFFF80),
         "Stream read error: the file ends at byte 12 of 2147483532"},
        {"directory past the end", Concat({Header(15, 256), data, Record("a", 12, 3)}),
         "Stream read error: the file ends at byte 143 of 271"},
        {"directory offset past the end", Concat({Header(1 << 30, 128), data, Record("a", 12, 3)}),
         "Stream read error: the file ends at byte 143 of 1073741952"},
        {"negative directory offset", Concat({Header(-128, 128), data, Record("a", 12, 3)}),
         "Stream read error"},
        {"largest offset and size", Header(0x7FFFFFFF, 0x7FFFFFFF),
         "Stream read error: the file ends at byte 12 of 4294967167"},
    };
    for (const Case& c : cases) {
        TGLVfsPAK pak;
        EXPECT_EQ(ErrorOf([&] { pak.OpenArchive(std::make_shared<MemoryStream>(c.bytes), "x"); }), c.message)
            << c.label;
    }
}

// Opening checks the directory but not the ranges its records name, so these archives open and
// list their entry; the error comes when the data is read. The first case claims 12 + 132 = 144
// bytes, one more than the 143 there are. The ends near 2 GiB must be added in 64 bits, or they
// would wrap to negative values.
TEST(PakArchive, HostileEntriesGiveStreamReadErrorWhenRead) {
    const Bytes data = Text("abc");
    const struct {
        std::int32_t offset, size;
        const char* message;
    } cases[] = {
        {12, 132, "Stream read error: the file ends at byte 143 of 144"},
        {12, 0x7FFFFFFF, "Stream read error: the file ends at byte 143 of 2147483659"},
        {-1, 3, "Stream read error"},
        {12, -1, "Stream read error"},
        {0x7FFFFFFF, 1, "Stream read error: the file ends at byte 143 of 2147483648"},
    };
    for (const auto& c : cases) {
        TGLVfsPAK pak;
        pak.OpenArchive(
            std::make_shared<MemoryStream>(Concat({Header(15, 128), data, Record("a", c.offset, c.size)})),
            "x");
        EXPECT_TRUE(pak.HasEntry("a"));
        EXPECT_EQ(ErrorOf([&] { pak.ReadEntry("a"); }), c.message) << c.offset << " " << c.size;
    }
}

TEST(PakArchive, ReadsDirectoriesAsOldFilesMayHoldThem) {
    const Bytes data = Text("abcdefgh");
    // Such a name has no terminator, so reading must stop at the end of the field and not run on
    // into the offset.
    Bytes full(120, 'n');  // a name field without a zero byte: all 120 bytes are the name
    PutLe32(full, 15);
    PutLe32(full, 5);
    Bytes garbage = Record("a", 12, 3);
    std::memset(garbage.data() + 2, 0xCD, 118);  // bytes behind the zero carry no meaning
    TGLVfsPAK pak;
    // A directory size that is not a multiple of 128 counts the whole records only.
    pak.OpenArchive(std::make_shared<MemoryStream>(Concat({Header(20, 256 + 100), data, garbage, full})),
                    "x");
    // The directory claims 356 bytes, which is two records and 100 bytes over. Two records from
    // byte 20 end at 276, exactly the end of the stream, so the length check must use the rounded
    // size as well.
    EXPECT_EQ(pak.EntryNames(), (std::vector<std::string>{"a", std::string(120, 'n')}));
    EXPECT_EQ(pak.ReadEntry("A"), Text("abc"));
    EXPECT_EQ(pak.ReadEntryAt(1), Text("defgh"));

    // A negative directory size counts as no records instead of an error.
    TGLVfsPAK negative;
    negative.OpenArchive(std::make_shared<MemoryStream>(Header(12, -128)), "x");
    EXPECT_TRUE(negative.EntryNames().empty());
}

TEST(PakArchive, RefusesNamesThatDoNotFitBeforeWritingAnything) {
    TempFolder folder;
    const std::string path = folder / "names.tlp";
    TGLVfsPAK pak;
    pak.OpenArchive(path, TGLVfsPAK::OpenMode::CreateNew);
    // The longest name allowed: 119 bytes and the closing zero fill the 120-byte field.
    const std::string longest(119, 'x');
    pak.AddEntry(longest, "", Text("ok"));
    const Bytes before = ReadAll(path);

    const std::string tooLong(120, 'y');
    const std::string message = ErrorOf([&] { pak.AddEntry(tooLong, "", Text("no")); });
    EXPECT_NE(message.find("limited to 119 bytes"), std::string::npos) << message;
    EXPECT_NE(message.find(tooLong), std::string::npos) << message;
    // Nothing remains behind the last separator, and an empty name is refused too.
    EXPECT_NE(ErrorOf([&] { pak.AddEntry("folder/", "", Text("no")); }).find("empty"), std::string::npos);
    // The prefix counts towards the length.
    EXPECT_NE(ErrorOf([&] { pak.AddEntry(longest, "p/", Text("no")); }), "(no error)");

    // Neither the file nor the list of names in memory may show a trace of the refused additions.
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(pak.EntryNames(), std::vector<std::string>{longest});
}

// The entries include one without data and two whose stored name is "one.png", so the batch must
// treat these exactly as single additions do. Both archives already hold an entry, which makes the
// batch replace an existing directory.
TEST(PakArchive, AddingSeveralAtOnceGivesTheBytesOfAddingOneByOne) {
    const std::vector<std::pair<std::string, Bytes>> entries = {{"C:\\a\\one.png", Text("first")},
                                                                {"two", {}},
                                                                {"one.png", Text("third entry")},
                                                                {"layers.xml", Text("<r/>")}};
    auto oneByOne = std::make_shared<MemoryStream>();
    auto together = std::make_shared<MemoryStream>();
    TGLVfsPAK single, batch;
    single.OpenArchive(oneByOne, "single");
    batch.OpenArchive(together, "batch");
    single.AddEntry("first", "", Text("already there"));
    batch.AddEntry("first", "", Text("already there"));
    std::vector<PakEntry> all;
    for (const auto& [name, data] : entries) {
        single.AddEntry(name, "", data);
        all.push_back(PakEntry{name, "", data});
    }
    batch.AddEntries(all);
    EXPECT_EQ(together->bytes(), oneByOne->bytes());
    EXPECT_EQ(batch.EntryNames(), single.EntryNames());

    // One refused name refuses the whole batch before anything is written.
    const Bytes before = together->bytes();
    const std::string tooLong(200, 'z');
    // The acceptable entry comes first on purpose: a batch that checked each name just before
    // writing it would already have stored "fine".
    const PakEntry refused[] = {{"fine", "", Text("x")}, {tooLong, "", Text("y")}};
    EXPECT_THROW(batch.AddEntries(refused), Error);
    EXPECT_EQ(together->bytes(), before);
    EXPECT_EQ(batch.EntryNames(), single.EntryNames());
}

TEST(PakArchive, TheLastOpenedArchiveIsActiveUntilAllAreClosed) {
    TGLVfsPAK pak;
    auto first = std::make_shared<MemoryStream>();
    pak.OpenArchive(first, "first");
    pak.AddEntry("one", "", Text("1"));
    auto second = std::make_shared<MemoryStream>();
    pak.OpenArchive(second, "second");
    // Lookups see the active archive alone; entries of archives opened earlier are not searched.
    EXPECT_FALSE(pak.HasEntry("one"));
    pak.AddEntry("two", "", Text("2"));

    // A failed open keeps the archive that was active.
    EXPECT_NE(ErrorOf([&] { pak.OpenArchive(std::make_shared<MemoryStream>(Text("nope")), "bad"); }),
              "(no error)");
    EXPECT_TRUE(pak.HasEntry("two"));

    // Each archive holds its own entry and nothing from the other: one data byte puts either
    // directory at 13. The failed open in between changed neither stream.
    EXPECT_EQ(second->bytes(), Concat({Header(13, 128), Text("2"), Record("two", 12, 1)}));
    EXPECT_EQ(first->bytes(), Concat({Header(13, 128), Text("1"), Record("one", 12, 1)}));
    pak.CloseArchives();
    EXPECT_FALSE(pak.HasActiveArchive());
}

TEST(PakArchive, RefusesAnArchiveThatWouldOutgrowItsOffsets) {
    // A directory offset just below the 2 GiB limit of the 32-bit fields, in a stream that
    // pretends to be that long without holding the bytes.
    class SparseStream final : public ByteStream {
    public:
        std::uint64_t Size() override { return 0x7FFFFF00; }
        // Answers zeros everywhere except for a read at offset 0, which gets the header, so
        // opening finds a valid archive with an empty directory.
        void ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
            std::memset(out.data(), 0, out.size());
            if (offset == 0) std::memcpy(out.data(), header.data(), std::min(out.size(), header.size()));
        }
        void WriteAt(std::uint64_t, ByteView) override { ++writes; }
        Bytes header = Header(0x7FFFFF00, 0);
        int writes = 0;
    };
    auto stream = std::make_shared<SparseStream>();
    TGLVfsPAK pak;
    pak.OpenArchive(stream, "big");
    // The 200 bytes alone would end at 2147483392 + 200 = 2147483592, still within 32 bits. With
    // the 128-byte record behind them the archive would end at 2147483720, past 2147483647, so the
    // directory counts towards the limit.
    EXPECT_EQ(ErrorOf([&] { pak.AddEntry("a", "", Bytes(200)); }), "Stream write error");
    // The refusal comes before the first write, so the existing archive is not left half changed.
    EXPECT_EQ(stream->writes, 0);
}

}  // namespace
}  // namespace tl
