#pragma once

#include <QGroupBox>

#include "export/sheet_image_file.h"

class QCheckBox;
class QLabel;
class QSpinBox;

namespace tl {

// The choices for a smaller sheet image, shared by the export dialog and Save Image:
// "Optimise (lossless)", "Palette (lossy)" with its quality range and dithering, and the
// quality of a lossy WebP. Every choice starts off, which writes the images as before.
class TImageFormOptions : public QGroupBox {
    Q_OBJECT

public:
    explicit TImageFormOptions(QWidget* parent = nullptr);

    // The PNG form asked for; plain() when nothing is ticked.
    SheetImageForm PngForm() const;
    WebpOptions Webp() const;
    // What a file of this type is written as.
    SheetImageChoice Choice(SheetFileType type) const;

    QCheckBox* Optimise;
    QCheckBox* Palette;
    QSpinBox* MinQuality;
    QSpinBox* MaxQuality;
    QCheckBox* Dither;
    QCheckBox* WebpLossy;
    QSpinBox* WebpQuality;

private:
    void updateEnabling();
};

}  // namespace tl
