#pragma once

#include <QDialog>
#include <QImage>
#include <QWidget>
#include <functional>
#include <string>

#include "base/rgba_image.h"
#include "editor/user_interaction.h"
#include "model/sheet_document.h"

class QPlainTextEdit;
class QScrollArea;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace tl {

class TImageFormOptions;

// A paint surface that keeps an off-screen image of its own size, built by its redraw handler
// when it is asked to or when its size changes, and shown in one piece.
class TPreviewSurface : public QWidget {
public:
    using RedrawHandler = std::function<QImage(QSize size)>;
    TPreviewSurface(RedrawHandler onRedraw, QWidget* parent);

    // Builds the off-screen image anew and repaints.
    void RedrawBitmap();
    const QImage& Bitmap() const { return bitmap_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    RedrawHandler onRedraw_;
    QImage bitmap_;
};

// The "Code Box" window: the sheet image, the stylesheet and the preview page of the sheet as
// they stood when it opened, each on a tab, with commands to save or copy them. It is created
// once and kept: the chosen tab, the last image name and the texts persist between openings,
// and every opening refills the texts and the image.
class TCodeBox : public QDialog {
    Q_OBJECT

public:
    TCodeBox(SheetDocument& document, UserInteraction& ui,
             std::function<void(const std::string&)> setStatusText, QWidget* parent = nullptr);

    // Refills the texts and the preview from the document, then shows the window modally.
    // Throws tl::Error when the sheet has no sprites (there is no stylesheet to show).
    void Open();

    void SaveCss();
    void SaveGzipCss();  // "Save Compressed CSS"
    void CopyCss();      // "Copy To Clipboard"
    void SaveHtml();
    void SaveImage();

    const RgbaImage& PreviewImage() const { return previewImage_; }
    // How long an optimisation runs before its progress window shows (tests show it at once).
    void SetProgressDelay(int ms) { progressDelayMs_ = ms; }

    QTabWidget* Tabs;
    QWidget* ImageTab;
    QWidget* CssTab;
    QWidget* HtmlTab;
    QToolButton* SaveImageButton;
    QToolButton* SaveCssButton;
    QToolButton* SaveGzipCssButton;
    QToolButton* CopyCssButton;
    QToolButton* SaveHtmlButton;
    QScrollArea* PreviewScrollArea;
    TPreviewSurface* Preview;
    TImageFormOptions* FormOptions;
    QPlainTextEdit* CssEdit;
    QPlainTextEdit* HtmlEdit;

private:
    // Paints the preview: the checkerboard, with the sheet blended over it at the top-left corner.
    void DrawPreview(RgbaImage& bitmap);
    // The save dialog for a text: a fresh dialog with an empty name. Empty when cancelled.
    std::string chooseTextFile(const char* filter, const char* defaultExtension);

    SheetDocument& document_;
    UserInteraction& ui_;
    std::function<void(const std::string&)> setStatusText_;
    RgbaImage previewImage_;
    std::string lastImageName_;  // Save Image proposes the name chosen last time
    int progressDelayMs_;
};

}  // namespace tl
