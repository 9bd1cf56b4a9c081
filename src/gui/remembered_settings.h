#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

class QSettings;

namespace tl {

// What the program remembers between runs (window, view, folders, recent projects), as keys
// and values. Kept in the user's own settings for the real program, in a file of the caller's
// choosing for tests, or for this run only.
class RememberedSettings {
public:
    // Kept for this run only: what a window gets unless told where to keep them.
    RememberedSettings();
    // Kept in this file, in the INI form.
    explicit RememberedSettings(const QString& file);
    ~RememberedSettings();
    RememberedSettings(const RememberedSettings&) = delete;
    RememberedSettings& operator=(const RememberedSettings&) = delete;

    // The user's own, where the desktop keeps programs' settings.
    static std::shared_ptr<RememberedSettings> ForUser();

    QVariant Value(const QString& key, const QVariant& fallback = {}) const;
    void SetValue(const QString& key, const QVariant& value);
    bool Contains(const QString& key) const;
    // Writes what changed to its file now (it is written at the end of the run anyway).
    void Flush();

private:
    explicit RememberedSettings(std::unique_ptr<QSettings> store);

    std::unique_ptr<QSettings> store_;  // none: kept in memory_
    QVariantMap memory_;
};

// The keys, in one place.
namespace remembered {
inline const QString kWindowGeometry = QStringLiteral("window/geometry");
inline const QString kWindowState = QStringLiteral("window/state");
inline const QString kPanels = QStringLiteral("window/panels");
inline const QString kGridVisible = QStringLiteral("view/gridVisible");
inline const QString kZoomExponent = QStringLiteral("view/zoomExponent");  // 0 is 1:1
inline const QString kRecentProjects = QStringLiteral("files/recentProjects");
// Followed by the kind of file dialog: images, projects, exports.
inline const QString kFolderPrefix = QStringLiteral("folders/");
}  // namespace remembered

}  // namespace tl
