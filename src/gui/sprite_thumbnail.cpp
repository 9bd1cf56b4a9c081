/*
 * Scales a sprite's picture into a square box and makes an icon of it; an empty picture leaves the
 * box transparent.
 */
#include "gui/sprite_thumbnail.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "gui/sheet_zone.h"

namespace tl {

QIcon SpriteThumbnail(const RgbaImage& picture, int side) {
    QImage box(side, side, QImage::Format_ARGB32_Premultiplied);
    box.fill(Qt::transparent);
    if (!picture.empty() && side > 0) {
        const QImage source = WrapForPainting(picture);
        const double fit = std::min(double(side) / picture.width(), double(side) / picture.height());
        const bool enlarged = fit >= 1.0;
        // Enlarging drops the fraction: 16 x 12 in a box of 40 would fit 2.5 times, so it becomes
        // 32 x 24, drawn at 4, 8. Shrinking keeps the fraction.
        const double scale = enlarged ? double(int(fit)) : fit;
        const int width = std::max(1, int(picture.width() * scale + 0.5));
        const int height = std::max(1, int(picture.height() * scale + 0.5));
        const QImage scaled = source.scaled(width, height, Qt::IgnoreAspectRatio,
                                            enlarged ? Qt::FastTransformation : Qt::SmoothTransformation);
        QPainter painter(&box);
        painter.drawImage((side - width) / 2, (side - height) / 2, scaled);
    }
    return QIcon(QPixmap::fromImage(box));
}

}  // namespace tl
