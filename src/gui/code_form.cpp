/*
 * Fills and runs the window that shows a sheet's image, stylesheet and page, and saves or copies
 * them. Open generates both texts and composes the image; the commands then work from the text
 * boxes, including what was typed there, and from previewImage_, without generating anything
 * again. Each command runs inside RunGuarded, so a failure is reported to the user and the rest of
 * that command is skipped. SaveCss and SaveImage also mark the document as unmodified, which the
 * other commands do not.
 */
#include "gui/code_form.h"

#include <QFont>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "base/error.h"
#include "editor/guarded_command.h"
#include "export/gzip_stylesheet.h"
#include "export/sheet_image_file.h"
#include "export/styled_package.h"
#include "generate/page.h"
#include "generate/stylesheet.h"
#include "generate/text_form.h"
#include "generate/text_size_limit.h"
#include "gui/image_form_options.h"
#include "gui/progress_job.h"
#include "gui/rgba_qimage.h"
#include "imageio/png_encoder.h"
#include "platform/file_io.h"
#include "render/blend.h"
#include "render/checkerboard.h"
#include "render/compose.h"

namespace tl {

namespace {

constexpr int kToolBarHeight = 41;

// The boxes hold CR LF line breaks only; the editor keeps one block per line, so CR LF pairs
// become block breaks going in and block breaks become CR LF pairs coming out.
void SetBoxText(QPlainTextEdit* box, const std::string& crlfText) {
    QString text = QString::fromUtf8(crlfText.data(), static_cast<qsizetype>(crlfText.size()));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box->setPlainText(text);
}

std::string BoxText(const QPlainTextEdit* box) {
    // The raw text keeps every character as typed (no-break spaces included); only the
    // block and line separators of the editor stand for line breaks.
    QString text = box->document()->toRawText();
    QString result;
    // Each line break grows from one character to two. The extra sixteenth covers one break in
    // every 16 characters; text with shorter lines only makes the string grow again.
    result.reserve(text.size() + text.size() / 16);
    for (QChar c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n') {
            result += QStringLiteral("\r\n");
        } else {
            result += c;
        }
    }
    return result.toUtf8().toStdString();
}

QPlainTextEdit* MakeTextBox(QWidget* parent) {
    auto* box = new QPlainTextEdit(parent);
    QFont font("Tahoma");
    font.setPixelSize(13);
    box->setFont(font);
    // Without wrapping, a long rule stays on one row and the box scrolls sideways.
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    return box;
}

QToolButton* AddToolButton(QToolBar* bar, const char* caption) {
    auto* button = new QToolButton(bar);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(button);
    return button;
}

// A tab page: its tool bar at the top, its content filling the rest.
QWidget* MakeTab(QTabWidget* tabs, const char* caption, QToolBar*& bar) {
    auto* page = new QWidget(tabs);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar = new QToolBar(page);
    bar->setFixedHeight(kToolBarHeight);
    layout->addWidget(bar);
    tabs->addTab(page, caption);
    return page;
}

}  // namespace

TPreviewSurface::TPreviewSurface(RedrawHandler onRedraw, QWidget* parent)
    : QWidget(parent), onRedraw_(std::move(onRedraw)) {
    // Qt then skips erasing the background, so paintEvent has to cover the exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPreviewSurface::RedrawBitmap() {
    bitmap_ = QImage();  // let the old picture go before the new one is built
    // The handler gets the current widget size, because paintEvent copies from the picture one to
    // one, without scaling.
    bitmap_ = onRedraw_(size());
    update();
}

void TPreviewSurface::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Source and target are the same rectangle, so only the exposed part is copied and it keeps
    // its place.
    painter.drawImage(event->rect(), bitmap_, event->rect());
}

void TPreviewSurface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A hidden widget gets its resize event only when it is shown. By then Open has already drawn
    // that size, and the comparison avoids drawing it twice.
    if (bitmap_.size() != event->size()) RedrawBitmap();
}

TCodeBox::TCodeBox(SheetDocument& document, UserInteraction& ui,
                   std::function<void(const std::string&)> setStatusText, QWidget* parent)
    : QDialog(parent),
      document_(document),
      ui_(ui),
      setStatusText_(std::move(setStatusText)),
      progressDelayMs_(kProgressWindowDelayMs) {
    setObjectName("CodeBox");
    setWindowTitle("Code Box");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(513, 365);

    Tabs = new QTabWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Tabs);

    // Set anew by each MakeTab call, so the buttons of one tab have to be added before the next
    // tab is made.
    QToolBar* bar = nullptr;
    ImageTab = MakeTab(Tabs, "PNG Spritesheet", bar);
    SaveImageButton = AddToolButton(bar, "Save Image");
    PreviewScrollArea = new QScrollArea(ImageTab);
    // Runs inside paint-surface events, which must not throw: failures go to the error report.
    Preview = new TPreviewSurface(
        [this](QSize size) {
            // Stays a null image if the drawing below fails, and is then returned as it is.
            QImage picture;
            RunGuarded(ui_, [&] {
                RgbaImage bitmap(size.width(), size.height());
                DrawPreview(bitmap);
                picture = ToQImage(bitmap);
            });
            return picture;
        },
        PreviewScrollArea);
    PreviewScrollArea->setWidget(Preview);
    ImageTab->layout()->addWidget(PreviewScrollArea);
    FormOptions = new TImageFormOptions(ImageTab);
    ImageTab->layout()->addWidget(FormOptions);

    CssTab = MakeTab(Tabs, "CSS Code", bar);
    SaveCssButton = AddToolButton(bar, "Save CSS");
    SaveGzipCssButton = AddToolButton(bar, "Save Compressed CSS");
    CopyCssButton = AddToolButton(bar, "Copy To Clipboard");
    CssEdit = MakeTextBox(CssTab);
    CssTab->layout()->addWidget(CssEdit);

    HtmlTab = MakeTab(Tabs, "HTML Code", bar);
    SaveHtmlButton = AddToolButton(bar, "Save HTML");
    HtmlEdit = MakeTextBox(HtmlTab);
    HtmlTab->layout()->addWidget(HtmlEdit);

    connect(SaveImageButton, &QToolButton::clicked, this, [this] { SaveImage(); });
    connect(SaveCssButton, &QToolButton::clicked, this, [this] { SaveCss(); });
    connect(SaveGzipCssButton, &QToolButton::clicked, this, [this] { SaveGzipCss(); });
    connect(CopyCssButton, &QToolButton::clicked, this, [this] { CopyCss(); });
    connect(SaveHtmlButton, &QToolButton::clicked, this, [this] { SaveHtml(); });

    Tabs->setCurrentWidget(CssTab);
}

void TCodeBox::Open() {
    // Refused before anything is generated: a long prefix over many sprites could ask for gigabytes.
    CheckStylesheetSize(document_);
    CheckPageSize(document_);
    // Replaces whatever was typed into the boxes during an earlier opening.
    SetBoxText(CssEdit, ToCodeBoxText(LinesToText(GenerateStyledCSS(document_))));
    SetBoxText(HtmlEdit, ToCodeBoxText(LinesToText(GenerateHTML(document_))));
    Preview->resize(document_.ZoneW(), document_.ZoneH());
    previewImage_ = RgbaImage();  // the previous opening's image goes before the new one is built
    // Has to be composed before the redraw below, since DrawPreview reads it. SaveImage encodes
    // this same image, so the checkerboard does not end up in the file.
    previewImage_ = ComposeSheet(document_);
    // Also when the size is unchanged, so the tab shows this opening's sheet.
    Preview->RedrawBitmap();
    ui_.RunModal(*this);
}

void TCodeBox::DrawPreview(RgbaImage& bitmap) {
    DrawCheckerboard(bitmap, 0, 0, bitmap.width(), bitmap.height());
    // Only the area common to both images is blended, which keeps the row access inside each of
    // them. With a surface 300 wide and a sheet 256 wide, the last 44 columns show the bare
    // checkerboard; a larger sheet is cut off.
    const int width = std::min(bitmap.width(), previewImage_.width());
    const int height = std::min(bitmap.height(), previewImage_.height());
    for (int y = 0; y < height; ++y) {
        BlendRowLinear(bitmap.row(y), previewImage_.row(y), static_cast<std::size_t>(width));
    }
}

std::string TCodeBox::chooseTextFile(const char* filter, const char* defaultExtension) {
    FileDialogRequest request;
    request.filter = filter;
    request.defaultExtension = defaultExtension;
    request.confirmOverwrite = true;
    request.kind = FileKind::Exports;
    // A cancelled dialog becomes an empty string, which the callers test before they touch a file
    // or the document.
    return ui_.ChooseFileToSave(request).value_or(std::string());
}

void TCodeBox::SaveCss() {
    RunGuarded(ui_, [this] {
        const std::string path = chooseTextFile("CSS Files(*.css)|*.css", ".css");
        if (path.empty()) return;
        WriteFileAtomically(path, BoxText(CssEdit));
        // Comes after the write on purpose: if writing throws, the document still counts as
        // modified and the status text stays as it was.
        document_.SetModified(false);
        setStatusText_("Tessaloom v1.0 : " + FileNameOfPath(path));
    });
}

// Takes the same text as SaveCss, but leaves the modified flag and the status text alone, so the
// document can still count as unsaved afterwards.
void TCodeBox::SaveGzipCss() {
    RunGuarded(ui_, [this] {
        const std::string path = chooseTextFile("GZipped CSS|*.css.gz", ".css.gz");
        if (path.empty()) return;
        WriteGzipStylesheet(path, BoxText(CssEdit));
    });
}

void TCodeBox::CopyCss() {
    // BoxText turns the editor's separators back into line breaks, so the clipboard gets CR LF
    // text just as the files do.
    RunGuarded(ui_, [this] { ui_.SetClipboardText(BoxText(CssEdit)); });
}

void TCodeBox::SaveHtml() {
    RunGuarded(ui_, [this] {
        const std::string path = chooseTextFile("HTML Files(*.html)|*.html;*.htm;", ".html");
        if (path.empty()) return;
        WriteFileAtomically(path, BoxText(HtmlEdit));
    });
}

// The extension of the chosen name decides the format, and FormOptions supplies the settings for
// it. The image is encoded completely in memory before the file is written, so a cancelled or
// failed encoding leaves an existing file untouched.
void TCodeBox::SaveImage() {
    RunGuarded(ui_, [this] {
        FileDialogRequest request;
        request.filter = "Portable Network Graphic (*.png)|*.png|WebP Image (*.webp)|*.webp";
        request.defaultExtension = ".png";
        request.initialName = lastImageName_;
        request.confirmOverwrite = true;
        request.kind = FileKind::Exports;
        const std::optional<std::string> chosen = ui_.ChooseFileToSave(request);
        if (!chosen) return;
        // Remembered before the extension is checked, so a refused name such as sheet.gif is
        // proposed again and can be corrected.
        lastImageName_ = *chosen;
        // The window writes its image only as PNG or WebP; other names are refused rather than
        // written in a format the name does not promise.
        const std::string extension = LowerExtension(*chosen);
        if (extension != ".png" && extension != ".webp") {
            throw Error(FileMessage(*chosen,
                                    "only PNG and WebP images can be saved here; use a name ending in "
                                    ".png or .webp"));
        }
        // The check above leaves two possibilities, so whatever is not .webp is .png here.
        const SheetImageChoice choice =
            FormOptions->Choice(extension == ".webp" ? SheetFileType::Webp : SheetFileType::Png);
        // A PNG with plain settings is encoded directly, with no progress window and no way to
        // cancel. WebP and PNG with other settings take the branch below.
        if (choice.type == SheetFileType::Png && choice.png.plain()) {
            WriteFileAtomically(*chosen, EncodePng(previewImage_));
        } else {
            // Stays without a value when the user cancels, which is how cancelling is told apart
            // from a failure; failures arrive as exceptions.
            std::optional<Bytes> bytes;
            try {
                bytes = RunWithProgress(
                    this, "Writing " + QString::fromStdString(FileNameOfPath(*chosen)),
                    [&](ProgressSpan progress) {
                        const ImageRows rows(previewImage_);
                        return choice.type == SheetFileType::Webp
                                   ? EncodeWebp(rows, choice.webp, progress)
                                   : EncodeSheetPng(rows, choice.png, progress);
                    },
                    progressDelayMs_);
            } catch (const Error& error) {
                // Adds the file name to the encoder's message. The write itself is outside this
                // try, so its errors are not wrapped a second time.
                throw Error(FileMessage(*chosen, error.what()));
            }
            if (!bytes) {
                setStatusText_("Save cancelled: nothing was written to " + FileNameOfPath(*chosen));
                // Returning here skips the write and leaves the modified flag as it was.
                return;
            }
            WriteFileAtomically(*chosen, *bytes);
        }
        // Both branches lead here only after their write has returned without throwing.
        document_.SetModified(false);
        setStatusText_("Sprite sheet: " + FileNameOfPath(*chosen));
    });
}

}  // namespace tl
