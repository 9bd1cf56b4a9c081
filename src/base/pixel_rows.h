#pragma once

#include <vector>

#include "base/rgba_image.h"

namespace tl {

// Pixels that an encoder reads a band of rows at a time, so that a sheet can be composed
// band by band while it is encoded instead of first being held whole in memory.
class PixelRows {
public:
    virtual ~PixelRows() = default;

    virtual int width() const = 0;
    virtual int height() const = 0;
    // True when every pixel has alpha 255.
    virtual bool fullyOpaque() const = 0;
    // Rows [first, first + count) one after another, width() pixels each. The pixels may
    // live in scratch (resized as needed) or in the source itself; they stay valid until the
    // next call with the same scratch. Safe to call from several threads with their own
    // scratch.
    virtual const Rgba* rows(int first, int count, std::vector<Rgba>& scratch) const = 0;
};

// An image already held in memory.
class ImageRows final : public PixelRows {
public:
    explicit ImageRows(const RgbaImage& image) : image_(image) {}

    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    bool fullyOpaque() const override { return image_.isFullyOpaque(); }
    const Rgba* rows(int first, int, std::vector<Rgba>&) const override { return image_.row(first); }

private:
    const RgbaImage& image_;
};

}  // namespace tl
