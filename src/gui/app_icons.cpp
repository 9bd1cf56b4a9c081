/*
 * Paints the program's icons in code and loads its larger picture from a resource. MakeIcon gives
 * Draw a fresh painter on a transparent pixmap, and Draw picks the shapes for the icon, many of
 * them from shared helpers such as Page, Disc and Glyph. The helpers set the pen and brush they
 * need but do not restore the painter, so what follows them has to set its own. ApplicationPicture
 * falls back on Tiles when the resource does not load.
 */
#include "gui/app_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace tl {
namespace {

// Most coordinates below are written out for a side of 32 and do not follow this constant, so
// changing it alone would put the drawings out of place.
constexpr int kSide = 32;  // drawn at 32 pixels; Qt scales down for menus

const QColor kInk(50, 50, 60);
const QColor kPaper(250, 250, 245);
const QColor kBlue(0, 120, 215);
const QColor kGreen(40, 160, 60);
const QColor kRed(210, 40, 40);
const QColor kOrange(255, 106, 0);

// The outline cuts the top right corner from (20, 3) to (26, 9), and the two lines at the end draw
// the fold. The area below it, from (7, 9) to (26, 29), is left for a glyph.
void Page(QPainter& p) {
    QPainterPath page;
    page.moveTo(7, 3);
    page.lineTo(20, 3);
    page.lineTo(26, 9);
    page.lineTo(26, 29);
    page.lineTo(7, 29);
    page.closeSubpath();
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(kPaper);
    p.drawPath(page);
    p.drawLine(QPointF(20, 3), QPointF(20, 9));
    p.drawLine(QPointF(20, 9), QPointF(26, 9));
}

// The tab is drawn second and overlaps the body's top edge by one unit, so the two read as one
// shape.
void Folder(QPainter& p) {
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(240, 190, 70));
    p.drawRect(QRectF(3, 9, 26, 19));
    p.drawRect(QRectF(3, 6, 10, 4));
}

// Sized in pixels rather than points, so that the text keeps its proportion to the icon whatever
// the screen's resolution. The box defaults to the whole icon; the font and pen stay set on the
// painter.
void Glyph(QPainter& p, const QString& text, const QColor& colour, int pixelSize,
           QRectF box = QRectF(0, 0, kSide, kSide)) {
    QFont font = p.font();
    font.setPixelSize(pixelSize);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
}

void Disc(QPainter& p, const QColor& colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(2, 2, 28, 28));
}

// The path points up around the origin, which is first moved to the icon's centre. Positive angles
// turn clockwise: at 90 the tip (0, -12) lands at (28, 16). The transform is not undone, so
// anything drawn afterwards would be turned too.
void Arrow(QPainter& p, int angle) {
    p.translate(kSide / 2.0, kSide / 2.0);
    p.rotate(angle);
    QPainterPath arrow;
    arrow.moveTo(0, -12);
    arrow.lineTo(11, 2);
    arrow.lineTo(4, 2);
    arrow.lineTo(4, 12);
    arrow.lineTo(-4, 12);
    arrow.lineTo(-4, 2);
    arrow.lineTo(-11, 2);
    arrow.closeSubpath();
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kBlue);
    p.drawPath(arrow);
}

// Four tiles of a sheet, one of them highlighted.
void Tiles(QPainter& p, qreal x, qreal y, qreal side) {
    const QColor colours[4] = {kOrange, kGreen, kBlue, QColor(170, 60, 200)};
    const qreal cell = side / 2;
    for (int i = 0; i < 4; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(colours[i]);
        // i % 2 is the column and i / 2 the row. Each tile is inset by 1 on every side, which
        // leaves gaps of 2: with side 16 at (6, 8), a cell is 8 and the last tile is a square of 6
        // at (15, 17).
        p.drawRoundedRect(QRectF(x + (i % 2) * cell + 1, y + (i / 2) * cell + 1, cell - 2, cell - 2), 2, 2);
    }
}

// A half turn with an arrow head, pointing back (undo) or, mirrored, forward (redo).
void TurnArrow(QPainter& p, bool forward) {
    // Maps x to 32 - x, so the head's corner at (3, 5) moves to (29, 5). As in Arrow, the
    // transform stays on the painter.
    if (forward) {
        p.translate(kSide, 0);
        p.scale(-1, 1);
    }
    QPainterPath turn;
    turn.moveTo(8, 12);
    turn.cubicTo(QPointF(14, 4), QPointF(28, 6), QPointF(26, 18));
    turn.cubicTo(QPointF(25, 24), QPointF(19, 27), QPointF(13, 26));
    p.setPen(QPen(kBlue, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(turn);
    QPainterPath head;
    head.moveTo(3, 5);
    head.lineTo(13, 8);
    head.lineTo(5, 16);
    head.closeSubpath();
    p.setPen(QPen(kInk, 1));
    p.setBrush(kBlue);
    p.drawPath(head);
}

// A magnifying glass with a sign in its lens.
void Magnifier(QPainter& p, const QString& sign) {
    // The handle goes first, so that the lens covers its rounded inner end: (20, 20) lies just
    // inside the circle of radius 10 around (13, 13).
    p.setPen(QPen(kInk, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, 20), QPointF(28, 28));
    p.setPen(QPen(kInk, 2));
    p.setBrush(QColor(220, 235, 250));
    p.drawEllipse(QRectF(3, 3, 20, 20));
    Glyph(p, sign, kBlue, 16, QRectF(3, 3, 20, 20));
}

// There is no default case: a value without a case of its own draws nothing and leaves the icon
// transparent.
void Draw(QPainter& p, AppIcon icon) {
    switch (icon) {
        case AppIcon::NewSheet:
            Page(p);
            // The box is the part of the page below the fold.
            Glyph(p, QStringLiteral("+"), kGreen, 18, QRectF(7, 9, 19, 20));
            break;
        case AppIcon::SaveProject:
            p.setPen(QPen(kInk, 1.5));
            p.setBrush(kBlue);
            p.drawRoundedRect(QRectF(4, 4, 24, 24), 3, 3);
            // The pen from above stays in use, so the label and the shutter get the same ink
            // outline.
            p.setBrush(kPaper);
            p.drawRect(QRectF(9, 4, 14, 9));
            p.drawRect(QRectF(8, 18, 16, 10));
            break;
        case AppIcon::OpenProject:
            Folder(p);
            break;
        case AppIcon::Code:
            Page(p);
            Glyph(p, QStringLiteral("{ }"), kBlue, 11, QRectF(7, 9, 19, 20));
            break;
        case AppIcon::Zip:
            p.setPen(QPen(kInk, 1.5));
            p.setBrush(QColor(200, 160, 100));
            p.drawRect(QRectF(5, 5, 22, 23));
            p.setPen(QPen(kInk, 2));
            // Four teeth, at y 7, 11, 15 and 19, ending above the pull drawn at 21.
            for (int y = 7; y < 22; y += 4) p.drawLine(QPointF(14, y), QPointF(18, y));
            p.setBrush(kPaper);
            p.drawRect(QRectF(13, 21, 6, 5));
            break;
        case AppIcon::ExportImage:
            p.setPen(QPen(kInk, 1.5));
            p.setBrush(kPaper);
            p.drawRect(QRectF(3, 5, 26, 22));
            Tiles(p, 6, 8, 16);
            break;
        case AppIcon::Quit:
            Disc(p, kRed);
            p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(11, 11), QPointF(21, 21));
            p.drawLine(QPointF(21, 11), QPointF(11, 21));
            break;
        case AppIcon::AddSprite:
            Disc(p, kGreen);
            Glyph(p, QStringLiteral("+"), Qt::white, 26);
            break;
        case AppIcon::RemoveSprite:
            Disc(p, kRed);
            p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(9, 16), QPointF(23, 16));
            break;
        case AppIcon::Grid:
            p.setPen(QPen(kOrange, 2));
            // Lines at 4, 12, 20 and 28 both ways give nine cells of 8.
            for (int i = 4; i <= 28; i += 8) {
                p.drawLine(QPointF(i, 3), QPointF(i, 29));
                p.drawLine(QPointF(3, i), QPointF(29, i));
            }
            break;
        case AppIcon::Properties:
            p.setPen(QPen(kInk, 2));
            for (int i = 0; i < 3; ++i) {
                const qreal y = 8 + i * 8;
                p.drawLine(QPointF(4, y), QPointF(28, y));
                p.setBrush(kBlue);
                // Each knob is centred on its line, 3 above and 3 below, and sits 7 further right
                // than the one before: x 8, 15 and 22.
                p.drawRect(QRectF(8 + i * 7, y - 3, 6, 6));
            }
            break;
        case AppIcon::Calculator:
            p.setPen(QPen(kInk, 1.5));
            p.setBrush(QColor(90, 90, 100));
            p.drawRoundedRect(QRectF(6, 2, 20, 28), 3, 3);
            p.setBrush(QColor(190, 230, 190));
            p.drawRect(QRectF(9, 5, 14, 6));
            p.setPen(Qt::NoPen);
            p.setBrush(kPaper);
            for (int r = 0; r < 3; ++r) {
                // Keys of 4 with gaps of 1 start at 9, 14 and 19, so the last one ends at 23,
                // level with the display's right edge.
                for (int c = 0; c < 3; ++c) p.drawRect(QRectF(9 + c * 5, 14 + r * 5, 4, 4));
            }
            break;
        case AppIcon::Help:
            Disc(p, kBlue);
            Glyph(p, QStringLiteral("?"), Qt::white, 22);
            break;
        case AppIcon::About:
        case AppIcon::Info:
            Disc(p, kBlue);
            Glyph(p, QStringLiteral("i"), Qt::white, 22);
            break;
        case AppIcon::Website:
            p.setPen(QPen(kBlue, 2));
            p.setBrush(QColor(220, 235, 250));
            p.drawEllipse(QRectF(3, 3, 26, 26));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(10, 3, 12, 26));
            p.drawLine(QPointF(3, 16), QPointF(29, 16));
            p.drawLine(QPointF(6, 9), QPointF(26, 9));
            p.drawLine(QPointF(6, 23), QPointF(26, 23));
            break;
        case AppIcon::Facebook:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(24, 119, 242));
            p.drawRoundedRect(QRectF(3, 3, 26, 26), 5, 5);
            // The box is centred on (18, 18), which sets the letter a little right of and below
            // the middle of the square.
            Glyph(p, QStringLiteral("f"), Qt::white, 24, QRectF(6, 4, 24, 28));
            break;
        case AppIcon::ArrowUp:
            // The angle is the clockwise turn from pointing up.
            Arrow(p, 0);
            break;
        case AppIcon::ArrowRight:
            Arrow(p, 90);
            break;
        case AppIcon::ArrowDown:
            Arrow(p, 180);
            break;
        case AppIcon::ArrowLeft:
            Arrow(p, 270);
            break;
        case AppIcon::Sprite:
            Tiles(p, 2, 2, 28);
            break;
        case AppIcon::Undo:
            TurnArrow(p, false);
            break;
        case AppIcon::Redo:
            TurnArrow(p, true);
            break;
        case AppIcon::ZoomIn:
            Magnifier(p, QStringLiteral("+"));
            break;
        case AppIcon::ZoomOut:
            Magnifier(p, QStringLiteral("\u2212"));
            break;
        case AppIcon::ActualSize:
            Magnifier(p, QStringLiteral("1"));
            break;
        case AppIcon::ZoomFit:
            // Four corners pointing out: the sheet filling the window.
            p.setPen(QPen(kBlue, 3, Qt::SolidLine, Qt::RoundCap));
            for (const QPointF& c : {QPointF(4, 4), QPointF(28, 4), QPointF(4, 28), QPointF(28, 28)}) {
                // Both strokes of a corner run inwards, towards the centre at 16: from (28, 4), dx
                // is -8 and dy 8, so they end at (20, 4) and (28, 12).
                const qreal dx = c.x() < 16 ? 8 : -8, dy = c.y() < 16 ? 8 : -8;
                p.drawLine(c, c + QPointF(dx, 0));
                p.drawLine(c, c + QPointF(0, dy));
            }
            p.setPen(QPen(kInk, 1.5));
            p.setBrush(kPaper);
            p.drawRect(QRectF(10, 10, 12, 12));
            break;
    }
}

}  // namespace

QIcon MakeIcon(AppIcon icon) {
    QPixmap pixmap(kSide, kSide);
    // A new QPixmap has undefined contents, so it is cleared before painting; what stays unpainted
    // is see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    Draw(painter, icon);
    // Painting is finished before the icon is made from the pixmap.
    painter.end();
    return QIcon(pixmap);
}

QPixmap ApplicationPicture() {
    QPixmap picture(QStringLiteral(":/tessaloom/tessaloom.png"));
    // A QPixmap that could not load its file is null rather than an error, so this test chooses
    // the fallback.
    if (!picture.isNull()) return picture;
    // Without the built-in resource, the tiles alone.
    picture = QPixmap(128, 128);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Side 112 at (8, 8) leaves a margin of 8 all round in the 128 x 128 picture.
    Tiles(painter, 8, 8, 112);
    return picture;
}

}  // namespace tl
