#pragma once

#include "base/bytes.h"
#include "base/work_progress.h"
#include "export/sheet_image_form.h"
#include "imageio/webp_encoder.h"
#include "model/sheet_document.h"

namespace tl {

enum class SheetFileType { Png, Webp };

// The sheet image that Save Image and the export dialog write when a smaller form is asked for:
// the 8-bit PNG in a form of its own, or a WebP.
struct SheetImageChoice {
    SheetFileType type = SheetFileType::Png;
    SheetImageForm png;
    WebpOptions webp;
};

// The bytes of that file, composed and encoded in memory so that nothing is written until the
// whole file exists. Throws tl::Error as the encoders do, WorkCancelled when progress is
// cancelled.
Bytes EncodeSheetImage(const SheetDocument& document, const SheetImageChoice& choice,
                       ProgressSpan progress = {});

}  // namespace tl
