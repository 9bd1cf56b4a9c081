/*
 * Decides what a drag of files would do from its URLs and whether a sheet is started, changing
 * neither; one unsuitable URL refuses the whole drop.
 */
#include "gui/file_drop.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "editor/natural_file_order.h"

namespace tl {
namespace {

bool IsProjectFile(const QString& path) { return path.endsWith(QStringLiteral(".tlp"), Qt::CaseInsensitive); }

}  // namespace

FileDrop ReadFileDrop(const QMimeData& data, bool sheetStarted) {
    if (!data.hasUrls()) return {};
    std::vector<std::string> paths;
    bool project = false;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile()) return {};
        const QString path = url.toLocalFile();
        if (QFileInfo(path).isDir()) return {};
        project = project || IsProjectFile(path);
        // encodeName gives the bytes that the file system uses for the name.
        paths.push_back(QFile::encodeName(path).toStdString());
    }
    if (paths.empty()) return {};
    if (project) {
        // For example, a.png dropped together with b.tlp is refused, and so are two projects.
        if (paths.size() != 1) return {};
        return {FileDrop::Kind::Project, paths};
    }
    if (!sheetStarted) return {};
    SortNaturally(paths);
    return {FileDrop::Kind::Images, paths};
}

}  // namespace tl
