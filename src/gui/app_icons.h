#pragma once

#include <QIcon>
#include <QPixmap>

namespace tl {

enum class AppIcon {
    NewSheet,
    SaveProject,
    OpenProject,
    Code,
    Zip,
    ExportImage,
    Quit,
    AddSprite,
    RemoveSprite,
    Grid,
    Properties,
    Calculator,
    Help,
    About,
    Website,
    Facebook,
    ArrowUp,
    ArrowDown,
    ArrowLeft,
    ArrowRight,
    Info,
    Sprite,
    Undo,
    Redo,
    ZoomIn,
    ZoomOut,
    ActualSize,
    ZoomFit,
};

// The small pictures of the menu entries, tool buttons and sprite rows, drawn once.
QIcon MakeIcon(AppIcon icon);

// The program's own picture (window icon, About box).
QPixmap ApplicationPicture();

}  // namespace tl
