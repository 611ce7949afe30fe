#pragma once
// Pagrin.ini: where it lives, and the moments at which it is read and written.

#include "core/ExportOptions.h"

#include <QString>

namespace pagrin {

// The file "Pagrin.ini" in the user's configuration folder, unless a test has
// pointed it elsewhere with setSettingsFilePath.
QString settingsFilePath();
// An empty path brings the default back; returns the path a test had set
// before (empty for the default).
QString setSettingsFilePath(const QString& path);

// Start-up: every key with its default; a missing file, section or key, or a
// value that is not an integer, gives that key's default. Writes nothing to
// the settings file (QSettings reads a private copy in the temporary folder,
// so that every load sees the file as it is now). The window's width and
// height are the keys "cx" and "cy" of "State". Of the switches, only 1
// turns imageAutoPaging and imageAutoSizing on, while any value but 0 turns
// imageLeftPageFirst, autoSort, maximized and previewVisible on; they are
// written as 1 or 0. The preview pane's width is "previewWidth" of "State";
// "State"/lastImportFolder and lastExportFolder are text (UTF-8), taken as
// they are, and so are recentList1 to recentList5, the saved clip lists that
// File > Open Recent offers (an empty or missing key is passed over).
void loadSettings(AppState& state, ExportOptions& options);

// The options dialog's OK: the four picture keys of "Options", each as a
// plain decimal. Other keys of the file stay as they are (a damaged file is
// rewritten cleanly). The file is replaced whole or not at all.
// Returns false when the file could not be written (the caller ignores it);
// a failed write leaves the file, and everything in memory, as it was.
bool saveOptions(const ExportOptions& options);

// The options dialog's OK, beside saveOptions: "Options"/naturalSort (the
// list's number order, 1 or 0; read as on for any value but 0, and on when
// missing or no number), in the same way.
bool saveNaturalSort(const ExportOptions& options);

// The options dialog's OK, beside saveOptions: how the pages are made for
// the small screen, "Options" keys trimMargins, autoLevels and sharpen (1 or
// 0; read as on for any value but 0), gamma (a decimal with a point, such as
// 1.8, whatever the locale) and jpegQuality, in the same way. A gamma outside
// 0.5 to 3.0 or a quality outside 1 to 100 in the file, or one that is no
// number, reads as the default.
bool savePageOptions(const ExportOptions& options);

// Program exit: the "State" keys x, y, cx, cy, autoSort, previewVisible and
// previewWidth, and "Options"/maxPartSize, as above; lastImportFolder once a
// folder was chosen, lastExportFolder so too, the recent lists (the keys of
// those no longer kept go), and maximized=1 while the window was closed
// maximised (the key goes otherwise). maxClipCount is never written.
bool saveState(const AppState& state, const ExportOptions& options);

} // namespace pagrin
