/*
 * Puts the editor's questions, messages and requests to the desktop through Qt. The open and save
 * dialogs share one path: set the options, go to the folder remembered for that kind of file,
 * apply the filters and suggested name, run, then remember the chosen file's folder. Cancelling
 * returns nothing and leaves the remembered folder alone. Without remembered settings the dialogs
 * still work, but the folder steps do nothing. Texts cross into Qt as UTF-8, while chosen paths
 * come back in the encoding Qt uses for file names.
 */
#include "gui/qt_user_interaction.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "editor/app_settings.h"
#include "editor/natural_file_order.h"
#include "gui/remembered_settings.h"
#include "gui/sheet_zone.h"
#include "imageio/image_decoder.h"

namespace tl {
namespace {

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Gives the bytes the file system expects, which need not be UTF-8 on each platform; OpenDocument
// decodes with the matching call.
std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The caption without a trailing "(...)" of its own, and without the blanks before it.
QString CaptionWords(const QString& caption) {
    QString words = caption.trimmed();
    if (words.endsWith(QLatin1Char(')'))) {
        const qsizetype open = words.lastIndexOf(QLatin1Char('('));
        // With open at 0 the caption is nothing but a pattern list, such as "(*.png)", and is
        // kept, as cutting it would leave no words.
        if (open > 0) words = words.left(open).trimmed();
    }
    return words;
}

// Files larger than this get no preview: decoding them would stall the dialog.
constexpr qint64 kMaxPreviewFileBytes = 64LL * 1024 * 1024;
// In pixels. Larger pictures are scaled down to fit this square, smaller ones keep their size.
constexpr int kPreviewSide = 160;

// A picture of the file under the cursor, beside the file list of Qt's own dialog.
void AddImagePreview(QFileDialog& dialog) {
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    // Only a dialog laid out in a grid has a place for the preview; with another layout it goes
    // without one.
    if (grid == nullptr) return;
    auto* preview = new QLabel(&dialog);
    preview->setFixedSize(kPreviewSide, kPreviewSide);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    // The column count is one past the last column, so the preview gets a new column at the right.
    // In a grid of 4 rows and 3 columns it sits in column 3 and spans rows 1 to 3, leaving the top
    // row as it was.
    grid->addWidget(preview, 1, grid->columnCount(), grid->rowCount() - 1, 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
        // Cleared first, so that a folder or an oversized file shows an empty box and not the
        // previous picture.
        preview->clear();
        const QFileInfo info(path);
        if (!info.isFile() || info.size() > kMaxPreviewFileBytes) return;
        try {
            const RgbaImage decoded = LoadImageFile(LocalPath(path));
            const QImage image = WrapForPainting(decoded);
            // Scaled or copied, the shown picture owns its pixels before decoded goes.
            const QImage shown =
                image.width() > kPreviewSide || image.height() > kPreviewSide
                    ? image.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                    : image.copy();
            preview->setPixmap(QPixmap::fromImage(shown));
        } catch (const std::exception&) {
            // A file that cannot be decoded is ordinary while browsing, and the exception must not
            // travel out through Qt's signal delivery.
            preview->setText(QObject::tr("No preview"));
        }
    });
}

// Call this after the folder is set: selecting an initial name with a full path moves the dialog
// to that file's folder, which a later change of folder would undo.
void PrepareFileDialog(QFileDialog& dialog, const FileDialogRequest& request) {
    const QStringList filters = QtNameFilters(request.filter);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty()) dialog.selectNameFilter(filters.front());
    QString suffix = FromUtf8(request.defaultExtension);
    // Both ".png" and "png" are accepted as the default extension.
    if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setSizeGripEnabled(true);
    if (!request.initialName.empty()) dialog.selectFile(FromUtf8(request.initialName));
}

// Images gives "folders/images". Other has no key, and the empty result tells both folder methods
// to do nothing.
QString FolderKey(FileKind kind) {
    switch (kind) {
        case FileKind::Images:
            return remembered::kFolderPrefix + QStringLiteral("images");
        case FileKind::Projects:
            return remembered::kFolderPrefix + QStringLiteral("projects");
        case FileKind::Exports:
            return remembered::kFolderPrefix + QStringLiteral("exports");
        case FileKind::Other:
            break;
    }
    return QString();
}

QMessageBox::Icon QtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

QString SuffixOfNameFilter(const QString& nameFilter) {
    const qsizetype open = nameFilter.lastIndexOf(QLatin1Char('('));
    if (open < 0 || !nameFilter.endsWith(QLatin1Char(')'))) return QString();
    // For "WebP Image (*.webp)", 19 characters with the bracket at 11, this takes 6 characters
    // from position 12: "*.webp".
    const QStringList patterns =
        nameFilter.mid(open + 1, nameFilter.size() - open - 2).split(QLatin1Char(' '));
    if (patterns.size() != 1 || !patterns.front().startsWith(QStringLiteral("*."))) return QString();
    const QString suffix = patterns.front().mid(2);
    // A wildcard or second dot gives no suffix: neither "*.*" nor "*.tar.gz" names one plain
    // extension.
    return suffix.contains(QLatin1Char('*')) || suffix.contains(QLatin1Char('.')) ? QString() : suffix;
}

QStringList QtNameFilters(const std::string& filter) {
    const QStringList parts = FromUtf8(filter).split(QLatin1Char('|'));
    QStringList result;
    // Captions and patterns alternate, so i steps over pairs; a last caption without patterns is
    // dropped, and an empty filter gives an empty list. "PNG (*.png)|*.png;*.apng" becomes "PNG
    // (*.png *.apng)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) p = p.trimmed();
        result << CaptionWords(parts[i]) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                      QLatin1Char(')');
    }
    return result;
}

QString MessageBoxText(const std::string& text) {
    QString shown = FromUtf8(text);
    // Pairs go first: replacing lone carriage returns before them would turn each "\r\n" into two
    // line breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

std::string ErrorReportText(const std::string& message) {
    std::string text = message;
    // The empty check comes first because back() needs at least one character; an empty message
    // becomes a single full stop.
    if (text.empty() || text.back() != '.') text += '.';
    text += "\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program.";
    return text;
}

int QtUserInteraction::RunModal(QDialog& dialog) { return dialog.exec(); }

void QtUserInteraction::openInRememberedFolder(QFileDialog& dialog, FileKind kind) const {
    const QString key = FolderKey(kind);
    if (!settings_ || key.isEmpty()) return;
    // Without a folder of its own, a kind starts at home rather than where another kind was.
    const QString folder = settings_->Value(key).toString();
    // A remembered folder that has since been deleted or is out of reach counts as none.
    dialog.setDirectory(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath());
}

void QtUserInteraction::rememberFolder(FileKind kind, const QString& chosenFile) {
    const QString key = FolderKey(kind);
    if (!settings_ || key.isEmpty()) return;
    // Stores the folder without the file name: "/home/u/a.png" leaves "/home/u".
    settings_->SetValue(key, QFileInfo(chosenFile).absolutePath());
}

// A returned list holds at least one path; cancelling gives nullopt, not an empty list.
std::optional<std::vector<std::string>> QtUserInteraction::ChooseFilesToOpen(
    const FileDialogRequest& request) {
    QFileDialog dialog(parent_);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.allowMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (request.withImagePreview) {
        // Qt's own dialog, because the preview is a widget placed beside its file list.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        // The option above has to be set by now, because the grid that takes the preview belongs
        // to Qt's own dialog.
        AddImagePreview(dialog);
        dialog.resize(860, 500);
    }
    openInRememberedFolder(dialog, request.kind);
    PrepareFileDialog(dialog, request);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Qt's own dialog (the image dialog, for its preview) lists the files in the order they
    // were picked, Ctrl+click after Ctrl+click; a platform's dialog tells no order, so its
    // files come in natural order.
    QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    rememberFolder(request.kind, chosen.front());
    std::vector<std::string> paths;
    for (const QString& path : chosen) paths.push_back(LocalPath(path));
    if (!dialog.testOption(QFileDialog::DontUseNativeDialog)) SortNaturally(paths);
    return paths;
}

std::optional<std::string> QtUserInteraction::ChooseFileToSave(const FileDialogRequest& request) {
    QFileDialog dialog(parent_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's option is the negative of the request's flag, hence the inversion.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    openInRememberedFolder(dialog, request.kind);
    PrepareFileDialog(dialog, request);
    // A name typed without extension takes that of the file type chosen (Save Image as WebP).
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& chosen) {
        // A filter with several patterns or none leaves the suffix as it was.
        if (const QString suffix = SuffixOfNameFilter(chosen); !suffix.isEmpty())
            dialog.setDefaultSuffix(suffix);
    });
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    rememberFolder(request.kind, files.front());
    return LocalPath(files.front());
}

// Colours are packed with red in the lowest byte: 0x336699 is red 0x99, green 0x66, blue 0x33. The
// top byte is ignored on the way in and zero in the result.
std::optional<std::uint32_t> QtUserInteraction::ChooseColour(std::uint32_t initial) {
    const QColor start(int(initial & 0xFF), int((initial >> 8) & 0xFF), int((initial >> 16) & 0xFF));
    const QColor chosen = QColorDialog::getColor(start, parent_);
    if (!chosen.isValid()) return std::nullopt;
    return std::uint32_t(chosen.red()) | (std::uint32_t(chosen.green()) << 8) |
           (std::uint32_t(chosen.blue()) << 16);
}

Answer QtUserInteraction::AskYesNoCancel(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Question, FromUtf8(caption), MessageBoxText(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent_);
    // Escape and closing the box count as Cancel, so dismissing the question is not taken as No.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

void QtUserInteraction::ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon) {
    QMessageBox box(QtIcon(icon), FromUtf8(caption), MessageBoxText(text), QMessageBox::Ok, parent_);
    box.exec();
}

// Returns true for OK, to carry on, and false for Cancel; ending the program is left to the
// caller.
bool QtUserInteraction::ReportError(const std::string& message) {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kApplicationTitle),
                    MessageBoxText(ErrorReportText(message)), QMessageBox::Ok | QMessageBox::Cancel, parent_);
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

void QtUserInteraction::SetClipboardText(const std::string& text) {
    QApplication::clipboard()->setText(FromUtf8(text));
}

void QtUserInteraction::OpenDocument(const std::string& path) {
    // Building the URL from a local file keeps characters such as '#' in a file name from being
    // read as URL syntax.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
}

void QtUserInteraction::OpenAddress(const std::string& url) {
    QDesktopServices::openUrl(QUrl(FromUtf8(url)));
}

// Starts the first program of the list that is installed, detached so that it outlives this one;
// if none is found, nothing happens.
void QtUserInteraction::StartCalculator() {
    for (const char* program : kCalculatorPrograms) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(program));
        if (found.isEmpty()) continue;
        QProcess::startDetached(found, {});
        return;
    }
}

}  // namespace tl
