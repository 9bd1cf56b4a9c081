/*
 * Checks saving and opening of projects, which are PAK archives holding one PNG entry per sprite,
 * then companions, then a layers.xml description. Most tests build an archive in memory with
 * BuildProjectArchive or MakeArchive, read it through ReadFromBytes, and put the result into a
 * document with ApplyLoadedProject. Others go through SaveProjectFile and OpenProjectFile on files
 * in a temporary folder. Bad input must end in an Error, and Snapshot with ExpectUnchanged shows
 * that a failed open left the document alone.
 */
#include "project/project_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/pak_archive.h"
#include "base/error.h"
#include "imageio/png_encoder.h"
#include "model/sheet_document.h"
#include "project_test_support.h"

namespace tl {
namespace {

using testing::Fixture;
using testing::ReadAll;
using testing::TempFolder;
using testing::WriteAll;

// Gives pictures that differ by position and seed, so swapped images or pixels are noticed. Pixel
// (1, 0) with seed 1 has v = 31 + 57 = 88 and becomes 88, 167, 89. Without opaque the alpha is v
// as well, which makes the picture translucent.
RgbaImage Pattern(int w, int h, int seed, bool opaque) {
    RgbaImage image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int v = (x * 31 + y * 17 + seed * 57) & 255;
            image.at(x, y) =
                Rgba{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(255 - v),
                     static_cast<std::uint8_t>(v ^ seed), static_cast<std::uint8_t>(opaque ? 255 : v)};
        }
    }
    return image;
}

// Pixels that a PNG encoder can hardly shrink, so that the encoded size stays near the raw size.
// The disk-full test depends on this: 64 by 64 pixels are 16384 raw bytes, far above its limit of
// 1000.
RgbaImage Noise(int w, int h) {
    RgbaImage image(w, h);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < image.pixelCount(); ++i) {
        // Unsigned arithmetic wraps at 32 bits by definition, so the fixed start value gives the
        // same pixels on every run.
        state = state * 1664525u + 1013904223u;
        image.data()[i] = Rgba{static_cast<std::uint8_t>(state >> 24), static_cast<std::uint8_t>(state >> 16),
                               static_cast<std::uint8_t>(state >> 8), static_cast<std::uint8_t>(state >> 4)};
    }
    return image;
}

// Everything a user can see of a document, to compare before and after.
struct Snapshot {
    std::int32_t ZoneW, ZoneH, Pad;
    std::string Class, CSS;
    bool Vertical, Modified;
    std::string FileName;
    std::optional<int> Selected;
    std::vector<SpriteLayer> Sprites;

    explicit Snapshot(const SheetDocument& d)
        : ZoneW(d.ZoneW()),
          ZoneH(d.ZoneH()),
          Pad(d.Pad),
          Class(d.Class),
          CSS(d.CSS),
          Vertical(d.Vertical),
          Modified(d.Modified),
          FileName(d.FileName),
          Selected(d.SelectedIndex()) {
        for (const SpriteLayer& s : d.Sprites()) {
            // Pinned and the companion picture are not copied, and ExpectSameSprites does not
            // compare them. Tests that care about those fields check them separately.
            SpriteLayer copy;
            copy.Image = s.Image;
            copy.ImageName = s.ImageName;
            copy.Name = s.Name;
            copy.X = s.X;
            copy.Y = s.Y;
            Sprites.push_back(std::move(copy));
        }
    }
};

void ExpectSameSprites(const std::vector<SpriteLayer>& actual, const std::vector<SpriteLayer>& expected) {
    // Stops here when the counts differ, because the loop indexes both lists. It leaves this
    // function only; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].ImageName, expected[i].ImageName) << i;
        EXPECT_EQ(actual[i].Name, expected[i].Name) << i;
        EXPECT_EQ(actual[i].X, expected[i].X) << i;
        EXPECT_EQ(actual[i].Y, expected[i].Y) << i;
        EXPECT_TRUE(actual[i].Image == expected[i].Image) << "pixels of sprite " << i;
    }
}

void ExpectUnchanged(const SheetDocument& d, const Snapshot& s) {
    EXPECT_EQ(d.ZoneW(), s.ZoneW);
    EXPECT_EQ(d.ZoneH(), s.ZoneH);
    EXPECT_EQ(d.Pad, s.Pad);
    EXPECT_EQ(d.Class, s.Class);
    EXPECT_EQ(d.CSS, s.CSS);
    EXPECT_EQ(d.Vertical, s.Vertical);
    EXPECT_EQ(d.Modified, s.Modified);
    EXPECT_EQ(d.FileName, s.FileName);
    EXPECT_EQ(d.SelectedIndex(), s.Selected);
    ExpectSameSprites(d.Sprites(), s.Sprites);
}

// A document full of awkward values: a negative Pad, markup characters and a byte above 127 in the
// texts, an empty sprite name, and sprites placed outside the sheet. The selection, Modified and
// FileName are set too, so that a test can tell whether opening kept or replaced them.
SheetDocument SampleDocument() {
    SheetDocument doc;
    doc.ResizeSheet(700, 300);
    doc.Pad = -3;
    doc.Class = "c-";
    doc.CSS = "cursor:pointer; /* caf\xE9 & <b> */";
    doc.Vertical = false;
    doc.AddSprite(Pattern(3, 2, 1, false), "home.png", "home");
    doc.AddSprite(Pattern(4, 4, 2, true), "star & moon.png", "not the file name");
    doc.AddSprite(Pattern(1, 1, 3, true), "caf\xE9.png", "");
    doc.MoveSprite(0, -20, 5);
    // The smallest 32-bit integer, written as a subtraction because 2147483648 does not fit an
    // int. Together with 5000 it checks that positions are stored without being clamped to the
    // sheet.
    doc.MoveSprite(1, 5000, -2147483647 - 1);
    doc.MoveSprite(2, 699, 299);
    doc.SelectSprite(1);
    doc.Modified = true;
    doc.FileName = "before.tlp";
    return doc;
}

// Differs from SampleDocument in all four settings, so a test can tell whether a value came from
// the file or from the dialog.
const SheetSettings kDialog{7, "dialog-", "dialog:css;", true};

// Entries are written in the order given and names may repeat, which some tests need. The bytes
// are taken while pak is still open, so this relies on the stream being complete after each
// AddEntry.
Bytes MakeArchive(const std::vector<std::pair<std::string, Bytes>>& entries) {
    auto stream = std::make_shared<MemoryStream>();
    TGLVfsPAK pak;
    pak.OpenArchive(stream, "memory");
    for (const auto& [name, bytes] : entries) pak.AddEntry(name, "", bytes);
    return stream->bytes();
}

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The same name goes to the archive and to the reader, so error messages from either can be
// expected to mention memory.tlp.
LoadedProject ReadFromBytes(const Bytes& bytes, const SheetSettings& dialog = kDialog) {
    TGLVfsPAK pak;
    pak.OpenArchive(std::make_shared<MemoryStream>(bytes), "memory.tlp");
    return ReadProjectArchive(pak, "memory.tlp", dialog);
}

// The arguments go into the XML unescaped. Callers can therefore pass ready-made layer elements,
// or sizes such as abc that are not numbers.
std::string Description(const std::string& layers, const std::string& zoneW = "64",
                        const std::string& zoneH = "64") {
    return "<LayersInfo><Layers>" + layers + "</Layers><Options><ZoneW>" + zoneW + "</ZoneW><ZoneH>" + zoneH +
           "</ZoneH><Pad>1</Pad><CSS/><Class>k-</Class><Vertical>0</Vertical></Options></LayersInfo>";
}

TEST(ProjectFile, SaveThenOpenGivesTheSameDocument) {
    TempFolder folder;
    const std::string path = folder / "proj.tlp";
    const SheetDocument original = SampleDocument();
    SaveProjectFile(original, path);

    SheetDocument opened;
    // An old sprite, a selection and a set Modified flag are put in first, so the checks below
    // show which of them opening replaces and which it leaves.
    opened.AddSprite(RgbaImage(2, 2), "old.png", "old");
    opened.SelectSprite(0);
    opened.Modified = true;
    const SheetSettings forDialog = OpenProjectFile(opened, path, kDialog);

    // The returned settings are those stored in the file; nothing of kDialog is left, because the
    // project has a description.
    EXPECT_EQ(forDialog, (SheetSettings{-3, "c-", original.CSS, false}));
    EXPECT_EQ(opened.ZoneW(), 700);
    EXPECT_EQ(opened.ZoneH(), 300);
    EXPECT_EQ(opened.Pad, -3);
    EXPECT_EQ(opened.Class, "c-");
    EXPECT_EQ(opened.CSS, original.CSS);
    EXPECT_FALSE(opened.Vertical);
    // Only the last part of the path is kept as the name, without the folder.
    EXPECT_EQ(opened.FileName, "proj.tlp");
    EXPECT_TRUE(opened.Modified) << "opening leaves Modified as it was";
    EXPECT_FALSE(opened.SelectedIndex());
    ExpectSameSprites(opened.Sprites(), original.Sprites());
}

std::string DescriptionText(const Bytes& archive) {
    TGLVfsPAK pak;
    pak.OpenArchive(std::make_shared<MemoryStream>(archive), "memory.tlp");
    // The result is dereferenced unchecked, so the archive must hold a description.
    const Bytes xml = *pak.ReadEntry("layers.xml");
    return std::string(xml.begin(), xml.end());
}

// Stylesheet choices and @2x pictures are written only when there are any, in an element and an
// attribute that readers looking things up by name pass over, with the @2x pictures as entries
// behind every sprite's; all of it comes back.
TEST(ProjectFile, StylesheetSettingsAndCompanionsAreSavedOnlyWhenSetAndReadBack) {
    SheetDocument doc = SampleDocument();
    const std::string plain = DescriptionText(BuildProjectArchive(doc));
    EXPECT_EQ(plain.find("Stylesheet"), std::string::npos);
    EXPECT_EQ(plain.find("Companion"), std::string::npos);

    StylesheetSettings settings;
    settings.stateRules = settings.percent = settings.retina = true;
    settings.imageAddress = "../img/s <1>.png";
    settings.cacheBust = CacheBust::Query;
    settings.packageData.scss = settings.packageData.json = true;
    settings.packageImage = PackageImage::Webp;
    doc.SetStylesheetSettings(settings);
    // The @2x picture shares its name with sprite 0's image: each must get its own entry back.
    const RgbaImage companion = Pattern(2 * doc.Sprite(1).width(), 2 * doc.Sprite(1).height(), 7, false);
    // Sprite 1 is 4 by 4, so its companion is 8 by 8. Reading insists on exactly twice the size in
    // both directions.
    doc.SetSpriteCompanion(1, companion, doc.Sprite(0).ImageName);
    const Bytes archive = BuildProjectArchive(doc);
    const std::string description = DescriptionText(archive);
    EXPECT_NE(description.find("Companion=\"" + doc.Sprite(0).ImageName + "\""), std::string::npos);
    EXPECT_NE(description.find("<Stylesheet>"), std::string::npos);

    SheetDocument opened;
    // The document is new, so whatever it holds afterwards came out of the archive.
    ApplyLoadedProject(opened, ReadFromBytes(archive));
    ExpectSameSprites(opened.Sprites(), doc.Sprites());
    EXPECT_EQ(opened.Stylesheet(), settings);
    EXPECT_FALSE(opened.Sprite(0).hasCompanion());
    EXPECT_EQ(opened.Sprite(1).CompanionName, doc.Sprite(0).ImageName);
    EXPECT_TRUE(opened.Sprite(1).Companion == companion);

    // Opening a plain project afterwards brings the defaults back.
    ApplyLoadedProject(opened, ReadFromBytes(BuildProjectArchive(SampleDocument())));
    EXPECT_TRUE(opened.Stylesheet().isDefault());
}

TEST(ProjectFile, ACompanionThatIsMissingOrOfTheWrongSizeIsAnError) {
    // The sprite is 2 by 1, so a valid companion is 4 by 2. The 4 by 3 picture below has the right
    // width and fails on its height alone.
    const Bytes image = EncodePng(RgbaImage(2, 1));
    const std::string layer = "<L X=\"0\" Y=\"0\" ID=\"a\" Companion=\"a@2x.png\">a.png</L>";
    const struct {
        const char* label;
        std::vector<std::pair<std::string, Bytes>> entries;
    } cases[] = {
        {"missing", {{"a.png", image}, {"layers.xml", Text(Description(layer))}}},
        {"only the sprite's own entry of that name",
         {{"a.png", image},
          {"layers.xml", Text(Description(std::string(layer).replace(layer.find("a@2x.png"), 8, "a.png")))}}},
        {"wrong size",
         {{"a.png", image},
          {"a@2x.png", EncodePng(RgbaImage(4, 3))},
          {"layers.xml", Text(Description(layer))}}},
    };
    for (const auto& c : cases) {
        try {
            ReadFromBytes(MakeArchive(c.entries));
            ADD_FAILURE() << c.label << ": accepted";
        } catch (const Error& e) {
            // Just the file name is looked for here; the rest of the wording is left open.
            EXPECT_NE(std::string(e.what()).find("memory.tlp"), std::string::npos) << c.label << e.what();
        }
    }
    const LoadedProject good = ReadFromBytes(MakeArchive({{"a.png", image},
                                                          {"a@2x.png", EncodePng(RgbaImage(4, 2))},
                                                          {"layers.xml", Text(Description(layer))}}));
    EXPECT_EQ(good.Sprites.at(0).Companion.width(), 4);
}

// The pin is written only for pinned sprites, as an attribute that readers which look
// attributes up by name pass over, and it comes back.
TEST(ProjectFile, PinsAreSavedAsAnExtraAttributeAndReadBack) {
    SheetDocument doc = SampleDocument();
    const std::string unpinned = DescriptionText(BuildProjectArchive(doc));
    EXPECT_EQ(unpinned.find("Pinned"), std::string::npos);

    doc.SetSpritePinned(1, true);
    const Bytes archive = BuildProjectArchive(doc);
    // The expected text is the unpinned description with one attribute inserted behind the ID of
    // sprite 1. Comparing the whole text proves that pinning changes nothing else. True is written
    // as -1.
    std::string expected = unpinned;
    const std::string layer1 = "ID=\"not the file name\"";
    expected.insert(expected.find(layer1) + layer1.size(), " Pinned=\"-1\"");
    EXPECT_EQ(DescriptionText(archive), expected);

    SheetDocument opened;
    ApplyLoadedProject(opened, ReadFromBytes(archive));
    ExpectSameSprites(opened.Sprites(), doc.Sprites());
    EXPECT_FALSE(opened.Sprite(0).Pinned);
    EXPECT_TRUE(opened.Sprite(1).Pinned);
    EXPECT_FALSE(opened.Sprite(2).Pinned);

    // Any truth value is read as the other values are.
    const Bytes png = EncodePng(RgbaImage(1, 1));
    // Words and numbers both count as truth values, and upper case is accepted.
    for (const auto& [value, pinned] : std::vector<std::pair<std::string, bool>>{
             {"-1", true}, {"TRUE", true}, {"0", false}, {"no", false}}) {
        const LoadedProject project = ReadFromBytes(MakeArchive(
            {{"a.png", png},
             {"layers.xml",
              Text(Description("<L X=\"1\" Y=\"2\" ID=\"a\" Pinned=\"" + value + "\">a.png</L>"))}}));
        EXPECT_EQ(project.Sprites.at(0).Pinned, pinned) << value;
    }
}

// Sharing identical pictures is stored only when on, as one more option that readers which
// look options up by name pass over, and it comes back.
TEST(ProjectFile, SharingIdenticalPicturesIsStoredOnlyWhenOnAndReadBack) {
    SheetDocument doc = SampleDocument();
    const std::string plain = DescriptionText(BuildProjectArchive(doc));
    EXPECT_EQ(plain.find("ShareIdenticalPictures"), std::string::npos);

    doc.ShareIdenticalPictures = true;
    const Bytes archive = BuildProjectArchive(doc);
    EXPECT_NE(DescriptionText(archive).find("<ShareIdenticalPictures>-1</ShareIdenticalPictures>"),
              std::string::npos);
    SheetDocument opened;
    ApplyLoadedProject(opened, ReadFromBytes(archive));
    ExpectSameSprites(opened.Sprites(), doc.Sprites());
    EXPECT_TRUE(opened.ShareIdenticalPictures);
    // The same document is used again, so the option has to be switched off by a project that does
    // not mention it.
    ApplyLoadedProject(opened, ReadFromBytes(BuildProjectArchive(SampleDocument())));
    EXPECT_FALSE(opened.ShareIdenticalPictures);
}

TEST(ProjectFile, WritesOnePngEntryPerSpriteInOrderThenTheDescription) {
    SheetDocument doc;
    doc.AddSprite(Pattern(2, 2, 1, true), "b.png", "b");
    doc.AddSprite(Pattern(2, 2, 2, false), "", "unnamed");
    doc.AddSprite(Pattern(2, 2, 3, true), "a.png", "a");
    TGLVfsPAK pak;
    pak.OpenArchive(std::make_shared<MemoryStream>(BuildProjectArchive(doc)), "memory");
    // A sprite without an image name gets an entry named after its position counted from one: the
    // sprite at index 1 becomes Layer2. The description comes last.
    EXPECT_EQ(pak.EntryNames(), (std::vector<std::string>{"b.png", "Layer2", "a.png", "layers.xml"}));

    // 8-bit truecolour, with alpha only where a pixel is not opaque (colour type at byte 25).
    const Bytes opaque = *pak.ReadEntry("b.png");
    const Bytes translucent = *pak.ReadEntry("Layer2");
    // Guards the reads at 24 and 25 below. A PNG starts with 8 signature bytes, 8 bytes of chunk
    // length and type, and 8 of width and height, so the bit depth is at byte 24 and the colour
    // type right behind it.
    ASSERT_GT(opaque.size(), 26u);
    EXPECT_EQ(Bytes(opaque.begin(), opaque.begin() + 4), Text("\x89PNG"));
    EXPECT_EQ(opaque[24], 8);
    EXPECT_EQ(opaque[25], 2);
    EXPECT_EQ(translucent[25], 6);
    EXPECT_EQ(opaque, EncodePng(doc.Sprite(0).Image));

    const std::string xml(AsText(*pak.ReadEntry("layers.xml")));
    // Element names count from zero while the made-up entry names count from one, hence Layer1
    // around Layer2.
    EXPECT_NE(xml.find("<Layer1 X=\"0\" Y=\"0\" ID=\"unnamed\">Layer2</Layer1>"), std::string::npos) << xml;
}

TEST(ProjectFile, SpritesOfTheSameImageNameEachGetTheirOwnImageBack) {
    SheetDocument doc;
    doc.AddSprite(Pattern(2, 1, 1, true), "icon.png", "first");
    doc.AddSprite(Pattern(1, 2, 2, true), "other.png", "other");
    doc.AddSprite(Pattern(3, 3, 3, false), "icon.png", "second");
    doc.AddSprite(Pattern(1, 1, 4, true), "ICON.png", "third, other case");
    doc.AddSprite(Pattern(2, 2, 5, true), "", "");
    doc.AddSprite(Pattern(2, 3, 6, true), "Layer5", "named like the unnamed one");
    const Bytes archive = BuildProjectArchive(doc);

    TGLVfsPAK pak;
    pak.OpenArchive(std::make_shared<MemoryStream>(archive), "memory");
    // Repeated names stay as separate entries in sprite order, with no renaming. The unnamed
    // sprite at index 4 becomes Layer5, which collides on purpose with the sprite really called
    // Layer5.
    EXPECT_EQ(pak.EntryNames(), (std::vector<std::string>{"icon.png", "other.png", "icon.png", "ICON.png",
                                                          "Layer5", "Layer5", "layers.xml"}));

    const LoadedProject loaded = ReadFromBytes(archive);
    ASSERT_EQ(loaded.Sprites.size(), 6u);
    // Sprites and entries of one name are paired by order of appearance: the second icon.png
    // sprite gets the second icon.png entry. The pictures differ in content, so a mix-up would
    // show.
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(loaded.Sprites[static_cast<std::size_t>(i)].Image == doc.Sprite(i).Image) << i;
        EXPECT_EQ(loaded.Sprites[static_cast<std::size_t>(i)].Name, doc.Sprite(i).Name) << i;
    }
    // The empty image name does not come back; the sprite now carries the name its entry was
    // given.
    EXPECT_EQ(loaded.Sprites[4].ImageName, "Layer5");
}

TEST(ProjectFile, AnImageCalledLikeTheDescriptionRoundTrips) {
    SheetDocument doc;
    // Both names clash with the description's entry, the second one after its folder is dropped
    // and case is ignored. The reader has to tell the images from the description, and each sprite
    // must still get its own picture.
    doc.AddSprite(Pattern(2, 1, 1, true), "layers.xml", "first");
    doc.AddSprite(Pattern(1, 2, 2, false), "art/LAYERS.XML", "second");
    doc.AddSprite(Pattern(3, 3, 3, true), "other.png", "third");
    doc.MoveSprite(1, 4, 5);
    TempFolder folder;
    const std::string path = folder / "clash.tlp";
    SaveProjectFile(doc, path);

    SheetDocument opened;
    OpenProjectFile(opened, path, kDialog);
    ExpectSameSprites(opened.Sprites(), doc.Sprites());
}

TEST(ProjectFile, AnOpenedDescriptionsPrologAndRootAreWrittenAgainBySaving) {
    const std::string prolog =
        "<?xml version=\"1.1\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n"
        "<!-- kept by hand -->\r\n"
        "<?xml-stylesheet href=\"look.css\" type=\"text/css\"?>\r\n";
    // The prefix, the attributes and the escaped ampersand must come back exactly as they stand
    // here.
    const std::string root = "<my:Project version=\"2\" note=\"a &amp; b\">";
    // The blank line and indent before the root, the comment inside it and the element name x are
    // not kept: the saved text below has its own layout and calls the element Layer0.
    const std::string description =
        prolog + "\r\n  " + root +
        "<!-- gone on save --><Layers><x X=\"1\" Y=\"2\" ID=\"d\">d.png</x></Layers>"
        "<Options><ZoneW>64</ZoneW><ZoneH>64</ZoneH><Pad>1</Pad><CSS/><Class>k-</Class>"
        "<Vertical>0</Vertical></Options></my:Project>";
    LoadedProject loaded = ReadFromBytes(
        MakeArchive({{"d.png", EncodePng(Pattern(1, 1, 1, true))}, {"layers.xml", Text(description)}}));
    SheetDocument doc;
    ApplyLoadedProject(doc, std::move(loaded));
    // Moving the sprite shows that the layers are written from the document, while the prolog and
    // root come from the opened text.
    doc.MoveSprite(0, 7, 8);

    auto savedDescription = [](const SheetDocument& d) {
        TGLVfsPAK pak;
        pak.OpenArchive(std::make_shared<MemoryStream>(BuildProjectArchive(d)), "memory");
        return std::string(AsText(*pak.ReadEntry("layers.xml")));
    };
    const std::string saved = savedDescription(doc);
    EXPECT_EQ(saved, prolog + root +
                         "\r\n"
                         "  <Layers>\r\n"
                         "    <Layer0 X=\"7\" Y=\"8\" ID=\"d\">d.png</Layer0>\r\n"
                         "  </Layers>\r\n"
                         "  <Options>\r\n"
                         "    <ZoneW>64</ZoneW>\r\n"
                         "    <ZoneH>64</ZoneH>\r\n"
                         "    <Pad>1</Pad>\r\n"
                         "    <CSS/>\r\n"
                         "    <Class>k-</Class>\r\n"
                         "    <Vertical>0</Vertical>\r\n"
                         "  </Options>\r\n"
                         "</my:Project>\r\n");

    // Reopening what was saved and saving again changes nothing; a sheet never opened from a file
    // still gets the plain declaration and root.
    SheetDocument reopened;
    // This round starts from text the writer laid out itself, so saving must reproduce it exactly.
    ApplyLoadedProject(reopened, ReadFromBytes(BuildProjectArchive(doc)));
    EXPECT_EQ(savedDescription(reopened), saved);
    SheetDocument fresh;
    const std::string plain =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<LayersInfo>\r\n  <Layers/>\r\n";
    EXPECT_TRUE(savedDescription(fresh).starts_with(plain));

    // A declaration that could not be written back as it was read is not kept, so the project
    // still saves.
    SheetDocument odd;
    // The version value holds a double quote, which is legal between single quotes here but would
    // end the value early between the double quotes that the plain declaration uses.
    ApplyLoadedProject(
        odd, ReadFromBytes(MakeArchive({{"layers.xml", Text("<?xml version='1\"0'?>" + Description(""))}})));
    EXPECT_TRUE(savedDescription(odd).starts_with(plain));
}

TEST(ProjectFile, MoreSpritesThanEntriesOfANameShareTheFirstEntry) {
    const Bytes first = EncodePng(Pattern(1, 1, 1, true));
    const Bytes second = EncodePng(Pattern(2, 1, 2, true));
    // Three sprites ask for x.png, ignoring case, but there are two entries. The first sprite gets
    // the entry of width 1, the second the one of width 2, and the third falls back to the first
    // entry, so its width is 1 again.
    const std::string layers =
        R"(<a X="0" Y="0" ID="1">x.png</a><a X="0" Y="0" ID="2">X.PNG</a><a X="0" Y="0" ID="3">x.png</a>)"
        R"(<a X="1" Y="2" ID="4">art/sub\y.png</a>)";
    const LoadedProject loaded = ReadFromBytes(MakeArchive(
        {{"x.png", first}, {"x.png", second}, {"y.png", first}, {"layers.xml", Text(Description(layers))}}));
    ASSERT_EQ(loaded.Sprites.size(), 4u);
    EXPECT_EQ(loaded.Sprites[0].Image.width(), 1);
    EXPECT_EQ(loaded.Sprites[1].Image.width(), 2);
    EXPECT_EQ(loaded.Sprites[2].Image.width(), 1);
    // An image name with a folder is looked up as the container stores names, without it.
    EXPECT_EQ(loaded.Sprites[3].ImageName, "art/sub\\y.png");
    EXPECT_EQ(loaded.Sprites[3].Image.width(), 1);
}

TEST(ProjectFile, KeepsTheStoredSizeAndRaisesOnlyWhatIsTooSmall) {
    // The lower bound is 32 and applies to small, negative and unreadable values alike. Larger
    // sizes such as 2400 and 4000 pass unchanged.
    const struct {
        const char* stored;
        std::int32_t size;
    } cases[] = {{"4000", 4000}, {"10", 32},     {"-5", 32}, {"abc", 32},
                 {"2048", 2048}, {"2400", 2400}, {"32", 32}, {"500", 500}};
    for (const auto& c : cases) {
        const LoadedProject loaded =
            ReadFromBytes(MakeArchive({{"layers.xml", Text(Description("", c.stored, c.stored))}}));
        EXPECT_EQ(loaded.ZoneW, c.size) << c.stored;
        EXPECT_EQ(loaded.ZoneH, c.size) << c.stored;
    }
}

TEST(ProjectFile, RefusesAStoredSizeBeyondWhatCanBeComposed) {
    // The first pair keeps within the side limit but makes 10000 million pixels. The second is one
    // pixel over the limit of 16777216 in width, and the third breaks it in height.
    const struct {
        const char* width;
        const char* height;
    } cases[] = {{"100000", "100000"}, {"16777217", "32"}, {"32", "2147483647"}};
    for (const auto& c : cases) {
        const Bytes archive = MakeArchive({{"layers.xml", Text(Description("", c.width, c.height))}});
        try {
            ReadFromBytes(archive);
            ADD_FAILURE() << c.width << " x " << c.height << " opened";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "memory.tlp: the sheet size stored in the project, " +
                                                 std::string(c.width) + " x " + c.height +
                                                 ", is beyond the largest sheet that can be composed "
                                                 "(16777216 pixels a side, 256 million pixels in all)");
        }
    }
}

TEST(ProjectFile, AFileWithoutDescriptionResetsToTheDialogSettingsAndKeepsSizeAndDirection) {
    TempFolder folder;
    const std::string empty = folder / "empty.tlp";
    WriteAll(empty, {});
    const std::string onlyImages = folder / "images.tlp";
    WriteAll(onlyImages, MakeArchive({{"a.png", EncodePng(Pattern(1, 1, 1, true))}}));

    // An empty file and an archive with images but no description are treated alike: neither is an
    // error, and the stored images do not become sprites.
    for (const std::string& path : {empty, onlyImages}) {
        SheetDocument doc = SampleDocument();
        const SheetSettings forDialog = OpenProjectFile(doc, path, kDialog);
        EXPECT_EQ(forDialog, kDialog);
        EXPECT_EQ(doc.SpriteCount(), 0);
        EXPECT_FALSE(doc.SelectedIndex());
        EXPECT_EQ(doc.Pad, 7);
        EXPECT_EQ(doc.Class, "dialog-");
        EXPECT_EQ(doc.CSS, "dialog:css;");
        // The dialog says true and the document had false, so this shows that the direction is
        // kept and not taken from the dialog, unlike the three settings above.
        EXPECT_FALSE(doc.Vertical);
        EXPECT_EQ(doc.ZoneW(), 700);
        EXPECT_EQ(doc.ZoneH(), 300);
        EXPECT_EQ(doc.FileName, "before.tlp");
        EXPECT_TRUE(doc.Modified);
    }
    // Opening an empty file writes a PAK header into it: the signature, a directory offset of 12
    // and a directory length of 0. The length is passed to the string because the text contains
    // null bytes and would otherwise end at the first.
    EXPECT_EQ(ReadAll(empty), Text(std::string("PACK\x0c\0\0\0\0\0\0\0", 12)));
}

TEST(ProjectFile, ASheetWithoutSpritesRoundTrips) {
    TempFolder folder;
    const std::string path = folder / "none.tlp";
    SheetDocument doc;
    doc.ResizeSheet(100, 40);
    doc.Class = "x";
    SaveProjectFile(doc, path);
    TGLVfsPAK pak;
    pak.OpenArchive(path, TGLVfsPAK::OpenMode::OpenExisting);
    EXPECT_EQ(pak.EntryNames(), std::vector<std::string>{"layers.xml"});
    EXPECT_NE(AsText(*pak.ReadEntry("layers.xml")).find("\r\n  <Layers/>\r\n"), std::string::npos);

    // Starts from a filled document, so that the old sprites, size and direction have to give way
    // to those in the file.
    SheetDocument opened = SampleDocument();
    // Pad 0, the empty CSS and the vertical direction are the defaults of a new document, which
    // were saved along with the class.
    EXPECT_EQ(OpenProjectFile(opened, path, kDialog), (SheetSettings{0, "x", "", true}));
    EXPECT_EQ(opened.SpriteCount(), 0);
    EXPECT_EQ(opened.ZoneW(), 100);
    EXPECT_EQ(opened.ZoneH(), 40);
    EXPECT_TRUE(opened.Vertical);
    EXPECT_EQ(opened.FileName, "none.tlp");
}

TEST(ProjectFile, OpensAFileOfAnEarlierWriter) {
    TempFolder folder;
    const std::string path = folder / "earlier_writer.tlp";
    // Works on a copy, so the fixture stays as it is and can be compared with the copy at the end.
    WriteAll(path, ReadAll(Fixture("earlier_writer.tlp")));
    SheetDocument doc;
    const SheetSettings forDialog = OpenProjectFile(doc, path, kDialog);

    EXPECT_EQ(forDialog, (SheetSettings{3, "sprite-", "cursor:pointer;", false}));
    EXPECT_EQ(doc.ZoneW(), 4000) << "the stored width, beyond the size fields";
    EXPECT_EQ(doc.ZoneH(), 32);
    EXPECT_EQ(doc.FileName, "earlier_writer.tlp");

    // Pixels are listed row by row from the top, and there must be at least w * h of them.
    auto image = [](int w, int h, std::vector<Rgba> pixels) {
        RgbaImage out(w, h);
        for (int i = 0; i < w * h; ++i) out.data()[i] = pixels[static_cast<std::size_t>(i)];
        return out;
    };
    std::vector<SpriteLayer> expected;
    expected.push_back({image(2, 2, {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {10, 20, 30, 255}}),
                        "home.png", "home", 0, 0});
    expected.push_back(
        {image(3, 1, {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}}), "star & moon.png", "star", -5, -7});
    expected.push_back({image(1, 1, {{200, 100, 50, 77}}), "icon.png", "caf\xE9", 3000, 12});
    // This name differs from the one before it in case alone. The different pixels prove that each
    // sprite got its own entry.
    expected.push_back({image(1, 1, {{99, 99, 99, 255}}), "ICON.PNG", "icon-2", 40, 41});
    ExpectSameSprites(doc.Sprites(), expected);
    EXPECT_EQ(ReadAll(path), ReadAll(Fixture("earlier_writer.tlp"))) << "opening does not change the file";
}

// Each known-bad file, with the failure it must give. A failed open changes nothing.
TEST(ProjectFile, RefusesBadFilesAndLeavesTheDocumentAsItWas) {
    TempFolder folder;
    const struct {
        const char* file;
        const char* message;  // "@" stands for the path
    } cases[] = {
        {"compressed.tlp",
         "@ - This is a compressed PAK file. This version of software does not support Compressed Pak "
         "files."},
        {"lower_case_signature.tlp", "@ - This is not PAK file"},
        {"text_file.tlp", "@ - This is not PAK file"},
        {"short_header.tlp", "@: Stream read error: the file ends at byte 6 of 12"},
        {"huge_directory.tlp", "@: Stream read error: the file ends at byte 12 of 2147483532"},
        {"negative_directory_offset.tlp", "@: Stream read error"},
        {"truncated.tlp", "@: Stream read error: the file ends at byte 767 of 1535"},
        {"entry_past_end.tlp", "@: Stream read error: the file ends at byte 645 of 1073741915"},
        {"missing_image.tlp",
         "@: sprite 0 names the image \"home.png\", which the project file does not hold"},
        {"broken_image.tlp", "home.png in @: "},
        {"deep_nesting.tlp", "@: Invalid XML Element: elements are nested more than 256 levels deep"},
        {"unclosed_root.tlp",
         "@: Invalid XML Element: Erroneous end of tag, expecting </LayersInfo> but </> found"},
        {"no_options.tlp", "@: the project description lacks the element \"Options\""},
        {"no_layers.tlp", "@: the project description lacks the element \"Layers\""},
        {"no_zoneh.tlp", "@: the project description lacks the element \"ZoneH\" in \"Options\""},
        {"no_id.tlp", "@: sprite 0 of the project description (element <Layer0>) lacks the attribute \"ID\""},
    };
    std::size_t listed = 0;
    for (const auto& c : cases) {
        const std::string path = folder / c.file;
        const Bytes content = ReadAll(Fixture(std::string("bad/") + c.file));
        // An empty file opens as an empty project, so an empty fixture could not give the failure
        // listed for it.
        ASSERT_FALSE(content.empty()) << c.file;
        WriteAll(path, content);
        std::string expected = c.message;
        // The path is not known until the temporary folder exists, so it is filled in here. One
        // placeholder per message is replaced.
        if (const auto at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, path);

        SheetDocument doc = SampleDocument();
        const Snapshot before(doc);
        try {
            OpenProjectFile(doc, path, kDialog);
            ADD_FAILURE() << c.file << " opened";
        } catch (const Error& e) {
            const std::string message = e.what();
            // An expected text ending in a colon and a space is a prefix: the message must go on
            // after it, but the details are left to whatever reported them. Otherwise the whole
            // message has to match.
            if (expected.ends_with(": ")) {
                EXPECT_TRUE(message.starts_with(expected) && message.size() > expected.size()) << message;
            } else {
                EXPECT_EQ(message, expected) << c.file;
            }
        }
        ExpectUnchanged(doc, before);
        // A refused file must not be touched either, although opening may write to a file that is
        // empty.
        EXPECT_EQ(ReadAll(path), content) << c.file;
        ++listed;
    }
    // Every file of the folder is listed above.
    std::size_t inFolder = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Fixture("bad")))
        inFolder += entry.is_regular_file();
    // Fails when a file is added to the folder without a case above, so no fixture goes unused.
    EXPECT_EQ(inFolder, listed);

    // A path with no file behind it has no fixture, so it is checked apart from the list.
    SheetDocument doc = SampleDocument();
    const Snapshot before(doc);
    const std::string missing = folder / "missing.tlp";
    EXPECT_THROW(OpenProjectFile(doc, missing, kDialog), Error);
    ExpectUnchanged(doc, before);
}

// Every truncation and every single flipped byte of a good file either opens or gives a tl::Error.
TEST(ProjectFile, TruncatedOrCorruptedFilesNeverGiveAnythingButAnError) {
    SheetDocument doc;
    doc.AddSprite(Pattern(3, 2, 1, false), "a.png", "a");
    doc.AddSprite(Pattern(2, 2, 2, true), "b.png", "b");
    doc.MoveSprite(1, 3, 0);
    const Bytes good = BuildProjectArchive(doc);
    // Catches Error alone. Any other exception leaves the lambda and fails the test, which is the
    // point of trying so many damaged inputs.
    auto attempt = [](const Bytes& bytes) -> bool {
        try {
            ReadFromBytes(bytes);
            return true;
        } catch (const Error&) {
            return false;
        }
    };
    std::size_t opened = 0;
    // Starts at 1 because a file of length 0 is accepted as an empty project.
    for (std::size_t length = 1; length < good.size(); ++length) {
        opened += attempt(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)));
    }
    EXPECT_EQ(opened, 0u) << "the directory sits at the end, so no cut file is complete";
    for (std::size_t i = 0; i < good.size(); ++i) {
        Bytes flipped = good;
        // Turns over all eight bits of the byte: 0x50 becomes 0xAF. The result of the attempt is
        // ignored, since some changes, for instance to a sprite's name, may still leave a readable
        // project.
        flipped[i] ^= 0xFF;
        attempt(flipped);
    }
    EXPECT_TRUE(attempt(good));
}

TEST(ProjectFile, AFailedSaveLeavesTheOldFileByteForByte) {
    TempFolder folder;
    const std::string path = folder / "keep.tlp";
    SaveProjectFile(SampleDocument(), path);
    const Bytes old = ReadAll(path);

    // An image name that cannot be stored.
    SheetDocument longName;
    // The name comes to 124 characters. The failure has to come before the old file is replaced.
    longName.AddSprite(Pattern(1, 1, 1, true), std::string(120, 'n') + ".png", "n");
    EXPECT_THROW(SaveProjectFile(longName, path), Error);
    EXPECT_EQ(ReadAll(path), old);

    // A disk that fills up during the write: files may grow to 1000 bytes only.
    SheetDocument big;
    big.AddSprite(Noise(64, 64), "big.png", "big");
    // By default the signal for exceeding the file size limit ends the process. With it ignored,
    // the write fails with an error code instead, which the save can report.
    struct sigaction ignore {
    }, previousAction{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previousAction);
    rlimit previousLimit{};
    ::getrlimit(RLIMIT_FSIZE, &previousLimit);
    rlimit small = previousLimit;
    // Lowers the soft limit alone, so the process may raise it again afterwards. The limit covers
    // the whole process, so nothing else should write large files until it is restored.
    small.rlim_cur = 1000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::string message;
    // The error is caught and kept, so that the limit and the signal handling are put back before
    // anything is checked. If the save went through, message stays empty and the comparison below
    // fails.
    try {
        SaveProjectFile(big, path);
    } catch (const Error& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &previousLimit);
    ::sigaction(SIGXFSZ, &previousAction, nullptr);
    EXPECT_EQ(message, path + ": Stream write error");
    EXPECT_EQ(ReadAll(path), old);

    // Lists the whole folder, so a leftover under whatever name would be seen.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"keep.tlp"}) << "no temporary file is left behind";

    // The same sheet saves once the disk has room again, and replaces the whole file.
    SaveProjectFile(big, path);
    SheetDocument opened;
    OpenProjectFile(opened, path, kDialog);
    ExpectSameSprites(opened.Sprites(), big.Sprites());
}

TEST(ProjectFile, ReportsAFolderThatCannotBeWritten) {
    TempFolder folder;
    const std::string file = folder / "a_file";
    WriteAll(file, Text("x"));
    // Three ways to fail: the parent folder does not exist, the parent is an ordinary file, and
    // the path is itself a folder.
    for (const std::string& path :
         {folder / "no/such/folder/p.tlp", file + "/p.tlp", folder.path().string()}) {
        try {
            SaveProjectFile(SampleDocument(), path);
            ADD_FAILURE() << path << " was written";
        } catch (const Error& e) {
            // The message must name the path that was asked for, not some temporary file beside
            // it.
            EXPECT_EQ(std::string(e.what()), "Unable to open file \"" + path + "\"");
        }
    }
    EXPECT_EQ(ReadAll(file), Text("x"));
    // Counts the folder's entries; a_file is the one expected.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(ProjectFile, ApplyingGoesThroughTheDocumentOperations) {
    // Writes down the notifications in the order they arrive, so that one string comparison checks
    // both their kind and their sequence.
    class Recorder : public DocumentObserver {
    public:
        void SpriteAdded(int i) override { log += "added " + std::to_string(i) + ";"; }
        void SpriteMoved(int i) override { log += "moved " + std::to_string(i) + ";"; }
        void SpritesCleared() override { log += "cleared;"; }
        void SheetResized() override { log += "resized;"; }
        void SelectionChanged() override { log += "selection;"; }
        std::string log;
    } recorder;
    LoadedProject project = ReadFromBytes(BuildProjectArchive(SampleDocument()));
    SheetDocument doc;
    doc.AddSprite(RgbaImage(1, 1), "x.png", "x");
    doc.SelectSprite(0);
    // Registered after the document has been given its sprite and selection, so the log starts
    // with what applying the project does.
    doc.AddObserver(&recorder);
    ApplyLoadedProject(doc, std::move(project));
    // The old selection and sprites go first, then the sheet gets its size, and after that each
    // sprite is added and moved to its place before the next one. No selection follows, although
    // the saved document had sprite 1 selected.
    EXPECT_EQ(recorder.log, "selection;cleared;resized;added 0;moved 0;added 1;moved 1;added 2;moved 2;");
    doc.RemoveObserver(&recorder);
}

}  // namespace
}  // namespace tl
