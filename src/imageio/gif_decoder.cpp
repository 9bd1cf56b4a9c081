/*
 * Decodes the first frame of a GIF onto a transparent canvas the size of its screen, with giflib
 * doing the parsing. GifReader::Read opens the data through ReadFromMemory and walks the records;
 * extensions before the frame may set its transparent index, and the first image descriptor hands
 * over to ReadFirstFrame. GifSource is shared state: giflib's reads advance its offset, which then
 * tells where the frame's data begins. Checks on size and stored data come before the canvas is
 * allocated.
 */
#include "imageio/gif_decoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imageio/image_decoder.h"

namespace tl {
namespace {

struct GifSource {
    ByteView bytes;
    std::size_t offset = 0;
    // Set when giflib asked for more than was left; Fail uses it to tell truncated data from
    // corrupt data.
    bool readPastEnd = false;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int length) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    if (length <= 0) return 0;
    const std::size_t wanted = static_cast<std::size_t>(length);
    // offset never exceeds the size, so the difference cannot wrap. At the end of the data this
    // returns a short count, or 0.
    const std::size_t count = std::min(wanted, source->bytes.size() - source->offset);
    if (count < wanted) source->readPastEnd = true;
    std::memcpy(out, source->bytes.data() + source->offset, count);
    source->offset += count;
    return static_cast<int>(count);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// Rows of an interlaced frame arrive as every 8th row from 0, every 8th from 4, every 4th
// from 2 and every 2nd from 1.
std::vector<int> RowOrder(int height, bool interlaced) {
    // Entry i is the frame row that the i-th decoded line belongs to. Ten interlaced rows arrive
    // as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    const int starts[] = {0, 4, 2, 1};
    const int steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = starts[pass]; y < height; y += steps[pass]) rows.push_back(y);
    }
    return rows;
}

// An LZW code stands for at most 4096 pixels (the size of the code table) and takes at least one
// bit, so a frame's pixels are bounded by the bits of its image data.
constexpr std::uint64_t kMaxPixelsPerLzwBit = 4096;

struct StoredImageData {
    std::uint64_t bytes = 0;
    bool cutShort = false;  // the file ends before the terminating empty sub-block
};

// The bytes in the data sub-blocks that start at offset, as far as they lie inside the file.
StoredImageData FindStoredImageData(ByteView bytes, std::size_t offset) {
    // Works on its own copy of offset, so giflib's reading position stays where it was.
    StoredImageData found;
    for (;;) {
        if (offset >= bytes.size()) {
            found.cutShort = true;
            return found;
        }
        const std::size_t length = bytes[offset++];
        if (length == 0) return found;
        // A block that claims 200 bytes with 50 left counts as 50, and the next round then reports
        // the data as cut short.
        const std::size_t available = std::min(length, bytes.size() - offset);
        found.bytes += available;
        offset += available;
    }
}

class GifReader {
public:
    GifReader(ByteView bytes, const std::string& nameForErrors)
        : source_{bytes, 0, false}, name_(nameForErrors) {}

    RgbaImage Read() {
        int error = 0;
        // giflib keeps the pointer to source_ for its later reads, so the reader must not move
        // while gif_ is open.
        gif_.reset(DGifOpen(&source_, ReadFromMemory, &error));
        if (!gif_) Fail(error);
        CheckDecodedImageSize(gif_->SWidth, gif_->SHeight, name_);
        // This value is -1, which no pixel index equals, so without a control block no pixel is
        // skipped.
        int transparent = NO_TRANSPARENT_COLOR;
        for (;;) {
            GifRecordType type = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(gif_.get(), &type) == GIF_ERROR) Fail(gif_->Error);
            if (type == IMAGE_DESC_RECORD_TYPE) return ReadFirstFrame(transparent);
            if (type == TERMINATE_RECORD_TYPE) ThrowDecodeError(name_, "the GIF holds no image");
            if (type == EXTENSION_RECORD_TYPE) ReadExtension(transparent);
        }
    }

private:
    [[noreturn]] void Fail(int error) {
        // Running out of bytes comes first, since giflib's own error is then only a consequence of
        // it.
        if (source_.readPastEnd) ThrowDecodeError(name_, "truncated GIF data");
        const char* text = GifErrorString(error);
        ThrowDecodeError(name_, std::string("corrupt GIF data (") + (text ? text : "unknown error") + ")");
    }

    // Only the graphic control block matters: the last one before the frame gives its
    // transparent index.
    void ReadExtension(int& transparent) {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif_.get(), &code, &block) == GIF_ERROR) Fail(gif_->Error);
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
            GraphicsControlBlock control{};
            // block[0] holds the length of the sub-block, and its data starts at block + 1.
            if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                transparent = control.TransparentColor;
        }
        // The remaining sub-blocks must be read to the end, or the next record type would be taken
        // from the middle of the extension.
        while (block != nullptr) {
            if (DGifGetExtensionNext(gif_.get(), &block) == GIF_ERROR) Fail(gif_->Error);
        }
    }

    RgbaImage ReadFirstFrame(int transparent) {
        if (DGifGetImageDesc(gif_.get()) == GIF_ERROR) Fail(gif_->Error);
        const GifImageDesc& frame = gif_->Image;
        // Summed in 64 bits, so the comparison with the screen does not depend on the sum fitting
        // an int.
        const std::int64_t right = std::int64_t{frame.Left} + frame.Width;
        const std::int64_t bottom = std::int64_t{frame.Top} + frame.Height;
        if (frame.Left < 0 || frame.Top < 0 || frame.Width < 0 || frame.Height < 0 || right > gif_->SWidth ||
            bottom > gif_->SHeight) {
            ThrowDecodeError(name_, "the GIF frame of " + std::to_string(frame.Width) + " x " +
                                        std::to_string(frame.Height) + " pixels at " +
                                        std::to_string(frame.Left) + ", " + std::to_string(frame.Top) +
                                        " lies outside its screen of " + std::to_string(gif_->SWidth) +
                                        " x " + std::to_string(gif_->SHeight));
        }
        // A frame's own colour table takes precedence over the one shared by the whole file.
        const ColorMapObject* palette = frame.ColorMap ? frame.ColorMap : gif_->SColorMap;
        if (palette == nullptr) ThrowDecodeError(name_, "the GIF frame has no colour table");

        // The frame's image data follows the descriptor (giflib has just read the code size in
        // front of it); a frame that it cannot fill is refused before the canvas is allocated.
        const StoredImageData stored = FindStoredImageData(source_.bytes, source_.offset);
        const std::uint64_t framePixels = std::uint64_t(frame.Width) * std::uint64_t(frame.Height);
        // Ten bytes can stand for at most 10 * 8 * 4096 = 327,680 pixels, so a frame of 1000 x
        // 1000 with so little data is refused. Passing this does not prove the data complete;
        // DGifGetLine can still fail.
        if (framePixels > stored.bytes * 8 * kMaxPixelsPerLzwBit) {
            if (stored.cutShort) ThrowDecodeError(name_, "truncated GIF data");
            ThrowDecodeError(name_, "the GIF's " + std::to_string(stored.bytes) +
                                        " bytes of image data cannot hold " + std::to_string(frame.Width) +
                                        " x " + std::to_string(frame.Height) + " pixels");
        }

        RgbaImage image(gif_->SWidth, gif_->SHeight);
        if (frame.Width == 0 || frame.Height == 0) return image;
        std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
        for (int y : RowOrder(frame.Height, frame.Interlace)) {
            if (DGifGetLine(gif_.get(), line.data(), frame.Width) == GIF_ERROR) Fail(gif_->Error);
            // Frame rows are relative to the frame, so its Top and Left shift them onto the
            // screen.
            Rgba* out = image.row(frame.Top + y) + frame.Left;
            for (int x = 0; x < frame.Width; ++x) {
                const int index = line[static_cast<std::size_t>(x)];
                // Tested before the palette range, so a transparent index may lie beyond the
                // colour table.
                if (index == transparent) continue;  // the canvas is transparent already
                if (index >= palette->ColorCount) {
                    ThrowDecodeError(name_, "colour index " + std::to_string(index) +
                                                " outside the GIF palette of " +
                                                std::to_string(palette->ColorCount) + " colours");
                }
                const GifColorType& c = palette->Colors[index];
                out[x] = Rgba{c.Red, c.Green, c.Blue, 255};
            }
        }
        return image;
    }

    GifSource source_;
    const std::string& name_;
    // Declared after source_ and so destroyed before it: the handle is closed while its source
    // still exists.
    std::unique_ptr<GifFileType, GifCloser> gif_;
};

}  // namespace

RgbaImage DecodeGif(ByteView bytes, const std::string& nameForErrors) {
    return GifReader(bytes, nameForErrors).Read();
}

}  // namespace tl
