#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "archive/byte_stream.h"
#include "archive/gzip_members.h"
#include "export/gzip_stylesheet.h"
#include "export/zip_package.h"
#include "faults/deflate_builder.h"
#include "faults/fault_support.h"
#include "project/project_file.h"

// Files whose headers promise far more than they hold, or whose compressed contents inflate far
// beyond their stored size: each is handled in bounded memory and time, with a clear message
// where it is refused. (Their peak memory is measured by running one test at a time under
// /usr/bin/time -v.)

namespace tl::faults {
namespace {

void Put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A ZIP archive with one deflated entry.
Bytes ZipWithOneEntry(const std::string& name, const DeflateBuilder& content) {
    const Bytes data = content.Raw();
    auto header = [&](Bytes& out, bool central) {
        Put32(out, central ? 0x02014B50 : 0x04034B50);
        if (central) Put16(out, 20);  // made by
        Put16(out, 20);               // needed
        Put16(out, 0);                // flags
        Put16(out, 8);                // deflated
        Put32(out, 0);                // time and date
        Put32(out, content.crc());
        Put32(out, static_cast<std::uint32_t>(data.size()));
        Put32(out, static_cast<std::uint32_t>(content.size()));
        Put16(out, static_cast<std::uint32_t>(name.size()));
        Put16(out, 0);  // extra field
        if (central) {
            Put16(out, 0);  // comment
            Put16(out, 0);  // disk
            Put16(out, 0);  // internal attributes
            Put32(out, 0);  // external attributes
            Put32(out, 0);  // offset of the local header
        }
        out.insert(out.end(), name.begin(), name.end());
    };
    Bytes zip;
    header(zip, false);
    zip.insert(zip.end(), data.begin(), data.end());
    const std::uint32_t directoryAt = static_cast<std::uint32_t>(zip.size());
    header(zip, true);
    const std::uint32_t directorySize = static_cast<std::uint32_t>(zip.size()) - directoryAt;
    Put32(zip, 0x06054B50);
    Put32(zip, 0);  // disks
    Put16(zip, 1);
    Put16(zip, 1);
    Put32(zip, directorySize);
    Put32(zip, directoryAt);
    Put16(zip, 0);
    return zip;
}

TEST(Bombs, ZipEntryThatInflatesFarBeyondItsSizeIsKeptWithoutInflating) {
    TempFolder folder;
    const std::string path = folder / "package.zip";
    DeflateBuilder huge;
    huge.Append(Bytes(1 << 20, 0), 1024);  // 1 GiB of zeros in about a megabyte
    const Bytes existing = ZipWithOneEntry("huge.bin", huge);
    ASSERT_LT(existing.size(), 2u << 20);
    WriteAll(path, existing);

    WriteZipPackage(TwoSpriteSheet(), path);

    // The entry's compressed bytes are copied as they were, next to the package's three entries.
    const Bytes updated = ReadAll(path);
    const Bytes stored = huge.Raw();
    EXPECT_NE(std::search(updated.begin(), updated.end(), stored.begin(), stored.end()), updated.end());
    for (const std::string name : {"huge.bin", "sprites.css", "sprites.html", "sprite.png"}) {
        EXPECT_NE(std::search(updated.begin(), updated.end(), name.begin(), name.end()), updated.end())
            << name;
    }
}

TEST(Bombs, GzipMemberThatInflatesBeyondAnyStylesheetIsRefusedNamingTheFile) {
    TempFolder folder;
    const std::string path = folder / "style.css.gz";
    // A member named "other.txt" holding 1.1 GiB of zeros in about a megabyte, behind the
    // stylesheet's own member.
    DeflateBuilder huge;
    huge.Append(Bytes(1 << 20, 0), 1100);
    Bytes existing = MakeGzipMember("style.css", AsBytes(".a { }\r\n"));
    const Bytes header = {0x1F, 0x8B, 8, 0x08, 0, 0, 0, 0, 2, 0};
    existing.insert(existing.end(), header.begin(), header.end());
    for (char c : std::string("other.txt")) existing.push_back(static_cast<std::uint8_t>(c));
    existing.push_back(0);
    const Bytes data = huge.Raw();
    existing.insert(existing.end(), data.begin(), data.end());
    Put32(existing, huge.crc());
    Put32(existing, static_cast<std::uint32_t>(huge.size()));
    WriteAll(path, existing);

    const std::optional<std::string> message = ErrorOf([&] { WriteGzipStylesheet(path, ".b { }\r\n"); });
    EXPECT_EQ(message, path + ": damaged gzip file: its content is too large to handle");
    EXPECT_EQ(ReadAll(path), existing);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"style.css.gz"});
}

class ProjectBomb : public ::testing::Test {
protected:
    // Opens the bytes as a project into a document that holds a sheet already: the open must be
    // refused and leave the document as it was.
    std::string ExpectRefused(const Bytes& bytes) {
        const std::string path = folder_ / "bomb.tlp";
        WriteAll(path, bytes);
        SheetDocument document = TwoSpriteSheet();
        const DocumentSnapshot before(document);
        const std::optional<std::string> message =
            ErrorOf([&] { OpenProjectFile(document, path, SheetSettings{}); });
        EXPECT_TRUE(message) << "opened";
        EXPECT_TRUE(DocumentSnapshot(document) == before);
        return message.value_or("");
    }

    static Bytes Header(std::int32_t directoryOffset, std::int32_t directorySize) {
        Bytes out = {'P', 'A', 'C', 'K'};
        Put32(out, static_cast<std::uint32_t>(directoryOffset));
        Put32(out, static_cast<std::uint32_t>(directorySize));
        return out;
    }

    TempFolder folder_;
};

TEST_F(ProjectBomb, DirectoryClaimingMillionsOfEntriesIsRefusedBeforeItIsRead) {
    // Sixteen million records (2 GiB of directory) claimed by a file of one record.
    Bytes bytes = Header(12, 16'000'000 * 128);
    bytes.resize(12 + 128, 0);
    EXPECT_EQ(ExpectRefused(bytes), std::string(folder_ / "bomb.tlp") + ": " + kStreamReadError +
                                        ": the file ends at byte 140 of 2048000012");
}

TEST_F(ProjectBomb, EntryClaimingGigabytesIsRefusedBeforeItIsRead) {
    // One record, "layers.xml", at offset 12 with a size of 2 GiB - 1.
    Bytes bytes = Header(12, 128);
    Bytes record(128, 0);
    const std::string name = "layers.xml";
    std::copy(name.begin(), name.end(), record.begin());
    record[120] = 12;
    record[124] = 0xFF, record[125] = 0xFF, record[126] = 0xFF, record[127] = 0x7F;
    bytes.insert(bytes.end(), record.begin(), record.end());
    EXPECT_EQ(ExpectRefused(bytes), std::string(folder_ / "bomb.tlp") + ": " + kStreamReadError +
                                        ": the file ends at byte 140 of 2147483659");
}

}  // namespace
}  // namespace tl::faults
