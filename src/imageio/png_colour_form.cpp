/*
 * Finds the PNG colour form that takes the fewest bits per pixel without changing a pixel, and
 * packs pixels into that form. One pass gathers facts about the colours and counts up to 257 of
 * them in a small hash table. From these the best form without a palette is worked out, and a
 * palette replaces it only when it needs fewer bits. Packing then trusts the form completely, so
 * it must be given the same pixels the form was chosen for.
 */
#include "imageio/png_colour_form.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/parallel.h"

namespace tl {
namespace {

constexpr int kMaxPaletteColours = 256;

// The number follows the machine's byte order, which does no harm: it serves only as a key to
// compare, hash and break ties.
std::uint32_t Pack(Rgba p) { return std::bit_cast<std::uint32_t>(p); }
Rgba Unpack(std::uint32_t v) { return std::bit_cast<Rgba>(v); }

// Up to 257 distinct colours with a count and a palette index each: one more than a palette
// holds, so that overflowing it is seen. Open addressing in a table four times that size.
class ColourTable {
public:
    // Must stay a power of two, as the probing wraps with a mask, and must match the shift in
    // Hash. With at most 257 slots in use, a probe in find always reaches a free one.
    static constexpr std::size_t kSlots = 1024;

    // The slot of colour, added with count 0 when new; kSlots when the table is full.
    std::size_t find(std::uint32_t colour) {
        std::size_t slot = Hash(colour);
        while (used_[slot]) {
            if (keys_[slot] == colour) return slot;
            slot = (slot + 1) & (kSlots - 1);
        }
        // With 256 colours stored, the next new one still gets in and makes size_ 257, which is
        // what overflowed reports. The one after that is turned away with kSlots.
        if (size_ > kMaxPaletteColours) return kSlots;
        used_[slot] = true;
        keys_[slot] = colour;
        ++size_;
        return slot;
    }
    // Only for colours already added: there is no test for a free slot, so an absent colour could
    // make the loop run forever. Free slots hold key 0, yet colour 0 is still found correctly,
    // because find put it in the first free slot on the same path.
    std::size_t lookup(std::uint32_t colour) const {
        std::size_t slot = Hash(colour);
        while (keys_[slot] != colour) slot = (slot + 1) & (kSlots - 1);
        return slot;
    }

    int size() const { return size_; }
    bool overflowed() const { return size_ > kMaxPaletteColours; }
    std::uint64_t& count(std::size_t slot) { return counts_[slot]; }
    std::uint8_t& index(std::size_t slot) { return index_[slot]; }

    template <typename Visit>
    void forEach(Visit visit) const {
        for (std::size_t slot = 0; slot < kSlots; ++slot) {
            if (used_[slot]) visit(slot, Unpack(keys_[slot]), counts_[slot]);
        }
    }

private:
    // Keeps the top 10 bits of the 32-bit product, a slot from 0 to 1023. Neighbouring colours
    // land far apart: 1 goes to slot 632 and 2 to slot 241.
    static std::size_t Hash(std::uint32_t colour) { return (colour * 2654435761u) >> 22; }

    std::array<std::uint32_t, kSlots> keys_{};
    std::array<std::uint64_t, kSlots> counts_{};
    std::array<std::uint8_t, kSlots> index_{};
    std::array<bool, kSlots> used_{};
    int size_ = 0;
};

// What the choice of form depends on, gathered in one pass over the pixels.
struct PixelSurvey {
    bool opaque = true;
    bool grey = true;
    bool binaryAlpha = true;                // every alpha 0 or 255
    bool greyFits[3] = {true, true, true};  // levels fit 1, 2 and 4 bits
    int transparentColours = 0;             // distinct colours with alpha 0, counted up to 2
    std::uint32_t transparentColour = 0;
    ColourTable colours;
};

void Note(PixelSurvey& survey, Rgba p) {
    if (p.a != 255) {
        survey.opaque = false;
        if (p.a != 0) {
            survey.binaryAlpha = false;
        } else if (survey.transparentColours == 0) {
            survey.transparentColours = 1;
            survey.transparentColour = Pack(p);
        } else if (survey.transparentColours == 1 && survey.transparentColour != Pack(p)) {
            // Counting stops at 2, since the colour key only asks whether there is exactly one
            // such colour.
            survey.transparentColours = 2;
        }
    }
    if (p.r != p.g || p.g != p.b) survey.grey = false;
    static constexpr int kSteps[3] = {255, 85, 17};  // the level spacing of 1, 2 and 4 bits
    for (int i = 0; i < 3; ++i) {
        // Looks at red alone, so the result counts only while grey holds. Level 170 is no multiple
        // of 255 but is one of 85 and of 17, so it rules out 1 bit and leaves 2 and 4.
        if (p.r % kSteps[i] != 0) survey.greyFits[i] = false;
    }
}

// With no pixels the defaults stand, which leads to opaque grey at 1 bit.
PixelSurvey Survey(const Rgba* pixels, std::size_t count) {
    PixelSurvey survey;
    std::uint32_t last = 0;
    std::size_t lastSlot = ColourTable::kSlots;
    bool haveLast = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t colour = Pack(pixels[i]);
        // Sheets are mostly runs of one colour; every survey question depends on the colour
        // alone, so a run costs one comparison a pixel.
        if (haveLast && colour == last) {
            if (lastSlot != ColourTable::kSlots) ++survey.colours.count(lastSlot);
            continue;
        }
        haveLast = true;
        last = colour;
        Note(survey, pixels[i]);
        // After an overflow a palette is out of the question, so colours are no longer looked up
        // or counted; kSlots marks such a run.
        lastSlot = survey.colours.overflowed() ? ColourTable::kSlots : survey.colours.find(colour);
        if (lastSlot != ColourTable::kSlots) ++survey.colours.count(lastSlot);
    }
    return survey;
}

// A colour key stands in for alpha only when the fully transparent pixels share one colour
// that no opaque pixel has.
bool ColourKeyFits(const PixelSurvey& survey, const Rgba* pixels, std::size_t count) {
    if (survey.opaque || !survey.binaryAlpha || survey.transparentColours != 1) return false;
    const Rgba key = Unpack(survey.transparentColour);
    for (std::size_t i = 0; i < count; ++i) {
        const Rgba p = pixels[i];
        // A decoder applies the key to every pixel of that colour, so an opaque pixel sharing it
        // would turn transparent.
        if (p.a == 255 && p.r == key.r && p.g == key.g && p.b == key.b) return false;
    }
    return true;
}

int GreyDepth(const PixelSurvey& survey) {
    if (survey.greyFits[0]) return 1;
    if (survey.greyFits[1]) return 2;
    return survey.greyFits[2] ? 4 : 8;
}

int PaletteDepth(int colours) {
    if (colours <= 2) return 1;
    if (colours <= 4) return 2;
    return colours <= 16 ? 4 : 8;
}

PngColourForm WithoutPalette(const PixelSurvey& survey, bool colourKey) {
    PngColourForm form;
    if (survey.grey) {
        form.type = survey.opaque || colourKey ? PngColourType::Grey : PngColourType::GreyAlpha;
        // The key needs no check of its own against the depth: the survey tested transparent
        // pixels' levels as well. Grey with alpha stays at 8 bits because PNG allows it no lower
        // depth.
        form.bitDepth = form.type == PngColourType::Grey ? GreyDepth(survey) : 8;
    } else {
        form.type = survey.opaque || colourKey ? PngColourType::Rgb : PngColourType::Rgba;
    }
    if (colourKey) form.colourKey = Unpack(survey.transparentColour);
    return form;
}

// Needs a table that has not overflowed; otherwise colours would be missing from the palette.
PngColourForm PaletteForm(const PixelSurvey& survey) {
    struct Entry {
        Rgba colour;
        std::uint64_t count;
    };
    std::vector<Entry> entries;
    survey.colours.forEach([&](std::size_t, Rgba colour, std::uint64_t count) {
        entries.push_back({colour, count});
    });
    // Translucent entries first keeps tRNS short; the most used next keeps the indices small,
    // and the packed value breaks ties so that the order never depends on the table.
    std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
        if ((x.colour.a < 255) != (y.colour.a < 255)) return x.colour.a < 255;
        if (x.count != y.count) return x.count > y.count;
        return Pack(x.colour) < Pack(y.colour);
    });
    PngColourForm form;
    form.type = PngColourType::Palette;
    form.bitDepth = PaletteDepth(static_cast<int>(entries.size()));
    for (const Entry& entry : entries) {
        form.palette.push_back(entry.colour);
        if (entry.colour.a < 255) ++form.transparentEntries;
    }
    return form;
}

template <typename PackRow>
void PackEveryRow(Bytes& out, int height, std::size_t rowBytes, PackRow packRow) {
    constexpr int kRowsPerTask = 64;
    // Rounds up to whole tasks: 130 rows make 3, covering rows 0-63, 64-127 and 128-129. Each row
    // starts on its own byte, so tasks never write to the same one.
    ParallelFor(static_cast<std::size_t>((height + kRowsPerTask - 1) / kRowsPerTask), [&](std::size_t task) {
        const int end = std::min(height, static_cast<int>(task + 1) * kRowsPerTask);
        for (int y = static_cast<int>(task) * kRowsPerTask; y < end; ++y) {
            packRow(y, out.data() + static_cast<std::size_t>(y) * rowBytes);
        }
    });
}

// Samples of fewer than 8 bits, packed from the high bits down.
template <typename SampleOf>
void PackSamples(const Rgba* row, int width, int depth, std::uint8_t* out, SampleOf sampleOf) {
    if (depth == 8) {
        for (int x = 0; x < width; ++x) out[x] = sampleOf(row[x]);
        return;
    }
    const int perByte = 8 / depth;
    // The samples are OR-ed in below, so the bytes must start at zero; this also leaves the unused
    // low bits of a row's last byte at zero.
    std::memset(out, 0, (static_cast<std::size_t>(width) * depth + 7) / 8);
    for (int x = 0; x < width; ++x) {
        // The leftmost pixel takes the highest bits. At depth 2, pixel 5 goes into byte 1 with
        // shift 8 - 2 * (1 + 1) = 4. A sample must fit its depth, or it would spill into its
        // neighbour.
        const int shift = 8 - depth * (x % perByte + 1);
        out[x / perByte] = static_cast<std::uint8_t>(out[x / perByte] | (sampleOf(row[x]) << shift));
    }
}

}  // namespace

int PngColourForm::bitsPerPixel() const {
    switch (type) {
        case PngColourType::Grey:
        case PngColourType::Palette:
            return bitDepth;
        case PngColourType::GreyAlpha:
            return 2 * bitDepth;
        case PngColourType::Rgb:
            return 3 * bitDepth;
        case PngColourType::Rgba:
            break;
    }
    return 4 * bitDepth;
}

PngColourForm ChooseColourForm(const Rgba* pixels, int width, int height) {
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const PixelSurvey survey = Survey(pixels, count);
    const PngColourForm plain = WithoutPalette(survey, ColourKeyFits(survey, pixels, count));
    // At equal depth the form without a palette wins: it saves the PLTE and tRNS chunks.
    if (!survey.colours.overflowed() && PaletteDepth(survey.colours.size()) < plain.bitsPerPixel()) {
        return PaletteForm(survey);
    }
    return plain;
}

Bytes PackRows(const Rgba* pixels, int width, int height, const PngColourForm& form) {
    const std::size_t rowBytes = form.rowBytes(width);
    Bytes out(rowBytes * static_cast<std::size_t>(height));
    auto rowAt = [&](int y) {
        return pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    };
    switch (form.type) {
        case PngColourType::Palette: {
            // Maps each colour back to its place in the palette. It is filled before the rows are
            // shared out, and the tasks then only read it, so no locking is needed.
            ColourTable indices;
            for (std::size_t i = 0; i < form.palette.size(); ++i) {
                indices.index(indices.find(Pack(form.palette[i]))) = static_cast<std::uint8_t>(i);
            }
            PackEveryRow(out, height, rowBytes, [&](int y, std::uint8_t* to) {
                PackSamples(rowAt(y), width, form.bitDepth, to,
                            [&](Rgba p) { return indices.index(indices.lookup(Pack(p))); });
            });
            break;
        }
        case PngColourType::Grey: {
            // The distance between levels: 255, 85, 17 or 1 for 1, 2, 4 or 8 bits. Level 170 at 2
            // bits becomes 170 / 85 = 2, with no remainder because the depth was chosen to fit.
            const int step = 255 / ((1 << form.bitDepth) - 1);
            PackEveryRow(out, height, rowBytes, [&](int y, std::uint8_t* to) {
                PackSamples(rowAt(y), width, form.bitDepth, to,
                            [step](Rgba p) { return static_cast<std::uint8_t>(p.r / step); });
            });
            break;
        }
        case PngColourType::GreyAlpha:
            PackEveryRow(out, height, rowBytes, [&](int y, std::uint8_t* to) {
                const Rgba* row = rowAt(y);
                for (int x = 0; x < width; ++x, to += 2) {
                    to[0] = row[x].r;
                    to[1] = row[x].a;
                }
            });
            break;
        case PngColourType::Rgb:
            PackEveryRow(out, height, rowBytes, [&](int y, std::uint8_t* to) {
                const Rgba* row = rowAt(y);
                for (int x = 0; x < width; ++x, to += 3) {
                    to[0] = row[x].r;
                    to[1] = row[x].g;
                    to[2] = row[x].b;
                }
            });
            break;
        case PngColourType::Rgba:
            // Relies on Rgba being four bytes in the order r, g, b, a, which is PNG's own order at
            // 8 bits.
            std::memcpy(out.data(), pixels, out.size());
            break;
    }
    return out;
}

}  // namespace tl
