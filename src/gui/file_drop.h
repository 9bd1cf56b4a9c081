#pragma once

#include <string>
#include <vector>

class QMimeData;

namespace tl {

// What files dragged onto the main window would do there.
struct FileDrop {
    enum class Kind {
        Refused,  // not local files, a folder among them, or images before a sheet is started
        Images,   // added as Add Sprite Layer adds files, in paths' order
        Project,  // opened as Open Project opens a file
    };
    Kind kind = Kind::Refused;
    // Images: in natural order (icon2 before icon10), since a drop does not tell the order
    // in which they were picked. Project: the one file.
    std::vector<std::string> paths;
};

// One project file alone opens it; several files with a project among them are refused, as
// it would be unclear which to do. Images are taken only once a sheet is started.
FileDrop ReadFileDrop(const QMimeData& data, bool sheetStarted);

}  // namespace tl
