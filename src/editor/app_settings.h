#pragma once

namespace tl {

// The application title: the caption of plain message boxes and of the error report.
inline constexpr const char* kApplicationTitle = "Tessaloom Demo";
// The main window's caption.
inline constexpr const char* kMainCaption = "Tessaloom Demo v1.1";
// The status line before any sheet was started.
inline constexpr const char* kStartStatusText = "Tessaloom v1.0 - Untitled CSS";
// What the status line starts with after a save, an open or an export names its file.
inline constexpr const char* kStatusPrefix = "Tessaloom Demo v1.1: ";
// The status line after New (two blanks after the colon).
inline constexpr const char* kNewSheetStatusText = "Tessaloom Demo v1.1:  Untitled CSS";

// The position fields' range; a sprite beyond it shows the limit.
inline constexpr int kPositionFieldLimit = 2048;

// The maker's two addresses that the Help menu and the About box open.
inline constexpr const char* kWebsiteAddress = "https://tessaloom.org/";
inline constexpr const char* kFacebookAddress = "https://www.facebook.com/tessaloom";

// The user guide, looked for from the executable's folder in this order: where an install puts
// it (PREFIX/bin to PREFIX/share/doc/tessaloom), then where a build tree copies it.
inline constexpr const char* kHelpFileCandidates[] = {
    "../share/doc/tessaloom/guide/index.html",
    "guide/index.html",
};

// Calculators of Linux desktops, tried in this order on PATH.
inline constexpr const char* kCalculatorPrograms[] = {
    "gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc",
};

}  // namespace tl
