// The table of input formats: recognition by content, the fixtures of every row, and the texts
// made from it.

#include "imageio/input_formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "imageio/image_decoder.h"
#include "imageio/png_decoder.h"
#include "platform/file_io.h"

namespace tl {
namespace {

namespace fs = std::filesystem;

// True when some bytes could carry both: wherever the two overlap, they agree.
bool CanMatchTogether(const MagicBytes& a, const MagicBytes& b) {
    // Positions are compared in the file, not in the arrays: at is where byte i of a lands. RIFF
    // at 0 covers 0 to 3 and WEBP at 8 covers 8 to 11, so they share no position and count as
    // compatible. An empty pattern covers nothing and so never conflicts.
    for (std::size_t i = 0; i < a.bytes.size(); ++i) {
        const std::size_t at = a.offset + i;
        if (at >= b.offset && at < b.offset + b.bytes.size() && a.bytes[i] != b.bytes[at - b.offset])
            return false;
    }
    return true;
}

// A signature needs both of its parts at once, so one conflicting pair keeps two signatures apart.
// All four pairs are tried because the magic of one can overlap the form type of the other.
bool CanMatchTogether(const Signature& a, const Signature& b) {
    for (const MagicBytes& partA : {a.magic, a.formType}) {
        for (const MagicBytes& partB : {b.magic, b.formType}) {
            if (!CanMatchTogether(partA, partB)) return false;
        }
    }
    return true;
}

// The smallest file that carries the signature: zeros where it says nothing.
Bytes Carrying(const Signature& signature) {
    Bytes bytes;
    for (const MagicBytes& part : {signature.magic, signature.formType}) {
        // An empty part with an offset above zero would still lengthen the buffer. The file would
        // then end in padding, and cutting its last byte would no longer damage the signature.
        if (part.bytes.empty()) continue;
        // Taking the maximum keeps a part that ends earlier from shortening what is already there.
        // RIFF at 0 with WEBP at 8 grows the buffer to 4 and then to 12 bytes, leaving zeros at 4
        // to 7.
        bytes.resize(std::max(bytes.size(), part.offset + part.bytes.size()), 0);
        std::copy(part.bytes.begin(), part.bytes.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(part.offset));
    }
    return bytes;
}

// Recognition must not depend on the order of the rows.
TEST(InputFormats, NoBytesCarryTheSignaturesOfTwoFormats) {
    for (const InputFormat& a : InputFormats()) {
        for (const InputFormat& b : InputFormats()) {
            // Rows are told apart by address, so a row is skipped only against itself; two
            // signatures of one format may match the same bytes.
            if (&a == &b) continue;
            for (const Signature& signatureA : a.signatures) {
                for (const Signature& signatureB : b.signatures) {
                    EXPECT_FALSE(CanMatchTogether(signatureA, signatureB)) << a.name << " and " << b.name;
                }
            }
        }
    }
}

TEST(InputFormats, EachSignatureIsRecognisedWholeAndNotCut) {
    for (const InputFormat& format : InputFormats()) {
        ASSERT_FALSE(format.signatures.empty()) << format.name;
        for (const Signature& signature : format.signatures) {
            Bytes bytes = Carrying(signature);
            EXPECT_EQ(RecogniseInputFormat(bytes), &format) << format.name;
            // The buffer ends exactly where the furthest part ends, so this drops a byte the
            // signature needs. RIFF, four zeros and WEB make 11 bytes and must match no row, not
            // even this one through a shorter signature.
            bytes.pop_back();
            EXPECT_EQ(RecogniseInputFormat(bytes), nullptr) << format.name << " cut by one byte";
        }
    }
}

TEST(InputFormats, NamesAndExtensionsAreUniqueAndExtensionsPlainLowerCase) {
    std::set<std::string_view> names, extensions;
    for (const InputFormat& format : InputFormats()) {
        EXPECT_TRUE(names.insert(format.name).second) << format.name;
        ASSERT_FALSE(format.extensions.empty()) << format.name;
        for (const std::string_view extension : format.extensions) {
            EXPECT_TRUE(extensions.insert(extension).second) << extension;
            // all_of is true for an empty range, hence the separate check for emptiness. A leading
            // dot or a capital letter fails too.
            EXPECT_TRUE(!extension.empty() && std::all_of(extension.begin(), extension.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            })) << extension;
        }
    }
}

// Every row has good fixtures named after its key and its extensions, and the decoder switch
// hands each of them to that row's decoder.
TEST(InputFormats, EachFormatsFixturesAreRecognisedAsItAndDecodedByItsDecoder) {
    const fs::path good = fs::path(TL_TEST_DATA_DIR) / "images" / "good";
    for (const InputFormat& format : InputFormats()) {
        const std::string key = InputFormatKey(format);
        int fixtures = 0;
        for (const auto& entry : fs::directory_iterator(good)) {
            const std::string file = entry.path().filename().string();
            // The underscore ends the key, so a key that begins another format's key does not pick
            // up that one's files. Skipped files do not count as fixtures.
            if (!file.starts_with(key + "_") || entry.path().extension() == ".pam") continue;
            ++fixtures;
            // extension() includes the dot, which the table leaves out. A fixture without an
            // extension would make substr(1) throw and end the test.
            const std::string extension = entry.path().extension().string().substr(1);
            EXPECT_NE(std::find(format.extensions.begin(), format.extensions.end(), extension),
                      format.extensions.end())
                << file;
            const Bytes bytes = ReadFileBytes(entry.path().string());
            EXPECT_EQ(RecogniseInputFormat(bytes), &format) << file;
            // Both sides decode the same bytes, so this checks the choice of decoder and not that
            // the pixels are right.
            EXPECT_EQ(DecodeImage(bytes, file), format.decode(bytes, file)) << file;
        }
        // With no matching file the checks in the loop never run, and the row would pass untested.
        EXPECT_GT(fixtures, 0) << "no fixture " << key << "_* in " << good;
    }
}

TEST(InputFormats, NamesAreListedAsASentence) {
    struct Case {
        std::size_t count;
        const char* conjunction;
        const char* expected;
    };
    // The expected texts also fix the order of the table's first five rows. A single name leaves
    // the conjunction unused, and longer lists have no comma before it.
    for (const Case& c :
         {Case{1, "or", "BMP"}, Case{2, "or", "BMP or PNG"}, Case{5, "or", "BMP, PNG, JPEG, TIFF or GIF"},
          Case{5, "and", "BMP, PNG, JPEG, TIFF and GIF"}}) {
        EXPECT_EQ(InputFormatNames(c.conjunction, InputFormats().first(c.count)), c.expected);
    }
}

// The first five rows, today's formats, give the add dialog's filter its fixed text; a new row
// joins the first group and brings its own group after the others.
TEST(InputFormats, FileFilterKeepsItsTextAndTakesANewRowAtTheEnd) {
    const std::span<const InputFormat> todays = InputFormats().first(5);
    const std::string today =
        "All Supported Graphics|*.bmp;*.png;*.jpg;*.jpeg;*.jpe;*.jfif;*.tif;*.tiff;*.gif|"
        "Bitmaps (*.bmp)|*.bmp|"
        "Portable Network Graphic (*.png)|*.png|"
        "Joint Picture Expert Group (*.jpg;*.jpeg;*.jpe;*.jfif)|*.jpg;*.jpeg;*.jpe;*.jfif|"
        "Tagged Image File Format (*.tif;*.tiff)|*.tif;*.tiff|"
        "Graphics Interchange Format (*.gif)|*.gif";
    EXPECT_EQ(InputFormatsFileFilter(todays), today);

    static constexpr Signature kSignatures[] = {{{"RIFF"}, {"WEBP", 8}}};
    static constexpr std::string_view kExtensions[] = {"webp"};
    std::vector<InputFormat> withWebp(todays.begin(), todays.end());
    // Only texts are compared here, so DecodePng merely fills the decoder field.
    withWebp.push_back({"WebP", "WebP Image", kSignatures, kExtensions, DecodePng});
    EXPECT_EQ(InputFormatsFileFilter(withWebp),
              "All Supported Graphics|*.bmp;*.png;*.jpg;*.jpeg;*.jpe;*.jfif;*.tif;*.tiff;*.gif;*.webp|"
              "Bitmaps (*.bmp)|*.bmp|"
              "Portable Network Graphic (*.png)|*.png|"
              "Joint Picture Expert Group (*.jpg;*.jpeg;*.jpe;*.jfif)|*.jpg;*.jpeg;*.jpe;*.jfif|"
              "Tagged Image File Format (*.tif;*.tiff)|*.tif;*.tiff|"
              "Graphics Interchange Format (*.gif)|*.gif|"
              "WebP Image (*.webp)|*.webp");
    EXPECT_EQ(InputFormatNames("or", withWebp), "BMP, PNG, JPEG, TIFF, GIF or WebP");
}

}  // namespace
}  // namespace tl
