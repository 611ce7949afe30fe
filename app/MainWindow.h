#pragma once
// The main window: the menu bar, a tool bar of the main commands, the clip
// list with its context menu and, beside it in a splitter, the preview of
// the selected picture; a status bar with one message pane ("Ready", the
// prompt of the highlighted command, or where the last export went), a
// button that opens the folder of that export, and at its right the figures
// of the book. The commands act through the clip list; the window opens the
// dialogs and starts the export.

#include "core/ExportOptions.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QRect>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <map>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;

namespace pagrin {

class BookFigures;
class ClipListModel;
class ClipListView;
class PreviewPane;
struct ExportSummary;

// The commands of the menu, the tool bar, the list's context menu and the
// status bar.
enum class Command {
    Import,
    Export,
    SortByName,
    AutoSort,
    Options,
    ClearList,
    About,
    Exit,
    Undo,
    Redo,
    Remove,
    SelectAll,
    MoveUp,
    MoveDown,
    OpenExportFolder,
    RemoveLeftOut,
    CutDoublePages,
    KeepWhole,
    CutAsBook,
    SendToPlayer,
    ImportFolder,
    OpenList,
    SaveList,
};

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // The records belong to the application and outlive the window; the
    // window takes its rectangle from `state` and records it there on close.
    MainWindow(AppState& state, ExportOptions& options, QWidget* parent = nullptr);
    ~MainWindow() override;

    ClipListView* clipList() const { return clipList_; }
    QAction* action(Command command) const;
    QMenu* fileMenu() const { return fileMenu_; }
    QMenu* editMenu() const { return editMenu_; }
    QMenu* toolsMenu() const { return toolsMenu_; }
    QMenu* helpMenu() const { return helpMenu_; }
    QMenu* listMenu() const { return listMenu_; }
    // File > Open Recent: the lists saved or opened last, the latest first
    // (its items are made as it opens).
    QMenu* recentMenu() const { return recentMenu_; }
    QToolBar* toolBar() const { return toolBar_; }
    // The text of the status bar's message pane as shown now.
    QString statusText() const;

    // The preview of the selected picture beside the list, the command that
    // shows or hides it, and the figures of the book in the status bar.
    QSplitter* splitter() const { return splitter_; }
    PreviewPane* previewPane() const { return preview_; }
    QAction* previewAction() const { return previewAction_; }
    QMenu* viewMenu() const { return viewMenu_; }
    BookFigures* bookFigures() const { return bookFigures_; }
    QString bookText() const;

    // The file dialogs of Import and Export; tests answer in their place.
    using ChooseFiles = std::function<QStringList(QWidget*)>;
    using ChooseFile = std::function<QString(QWidget*)>;
    void setImportChooser(ChooseFiles choose) { chooseImport_ = std::move(choose); }
    void setExportChooser(ChooseFile choose) { chooseExport_ = std::move(choose); }
    // Where the import dialog opens: the folder of the last import while it
    // exists, else the user's pictures or home folder.
    QString importStartFolder() const;
    // What the export dialog proposes: the book's name with ".swf", in the
    // folder of the last export while it exists (else where the import
    // dialog opens).
    QString proposedExportPath() const;
    // The name of the book in the list: the folder's or the archive's that
    // its first picture came from, else that picture's own; empty for an
    // empty list.
    QString bookName() const;

    // The dialogs of Import Folder, Save List and Open List.
    void setImportFolderChooser(ChooseFile choose) { chooseImportFolder_ = std::move(choose); }
    void setSaveListChooser(ChooseFile choose) { chooseListToSave_ = std::move(choose); }
    void setOpenListChooser(ChooseFile choose) { chooseListToOpen_ = std::move(choose); }
    // Writes the list to a list file, or puts the pictures of one in place
    // of the list (undoable); either way the file joins the recent lists.
    // What goes wrong is told in a message; the answer is whether it worked.
    bool saveList(const QString& path);
    bool openList(const QString& path);

    // Shows a folder in the file manager (QDesktopServices); tests look in
    // its place. False when nothing could show it.
    using OpenFolder = std::function<bool(const QUrl&)>;
    void setFolderOpener(OpenFolder open) { openFolder_ = std::move(open); }

    // Brings the enable and check marks of the commands up to date; runs
    // whenever a menu opens and whenever the list changes.
    void updateCommands();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QAction* addCommand(QMenu* menu, Command command, const QString& text, const QString& prompt);
    void buildMenu();
    void buildEditMenu();
    void buildToolBar();
    void buildListMenu();
    void setShortcutsAndIcons();
    void settleOuterSize();
    void showExportReport(const ExportSummary& summary);
    void clearExportReport();

    // The list's commands for the pictures the book leaves out and for the
    // cut of the selected pictures, and the marks the figures and the
    // export put on the pictures they leave out.
    void buildPictureCommands();
    void connectLeftOutMarks();
    void updatePictureCommands();
    ClipListModel& clipListModel() const;

    void onImport();
    void onImportFolder();
    void onSaveList();
    void onOpenList();
    void rememberRecentList(const QString& path);
    void forgetRecentList(const QString& path);
    void updateRecentMenu();
    void fillRecentMenu();
    // The report of the last export, its path elided in the middle so that
    // the whole report fits the message pane.
    void layOutReport();
    void onExport();
    void onSortByName();
    void onAutoSort();
    void onClearList();
    void onOptions();
    void onAbout();
    void onWarning(const QString& text);
    void onOpenExportFolder();
    void onSendToPlayer();
    void onUndoTextChanged();

    void buildPreview();
    void restorePreviewState();
    void recordPreviewState();
    void updatePreview();
    void countBookSoon();
    void onOptionsChanged();

    AppState& state_;
    ExportOptions& options_;
    ClipListView* clipList_;
    QLabel* idleText_;
    QString readyText_;
    QToolButton* openFolderButton_ = nullptr;
    QString exportFolder_;
    QString lastBook_;  // the index movie of the last export, for Send to Player
    QString reportFormat_;  // the report with "%1" for the path
    QString reportPath_;    // empty: no report shown
    QMenu* recentMenu_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QMenu* editMenu_ = nullptr;
    QMenu* toolsMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QMenu* listMenu_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    std::map<Command, QAction*> actions_;
    ChooseFiles chooseImport_;
    ChooseFile chooseExport_;
    ChooseFile chooseImportFolder_;
    ChooseFile chooseListToSave_;
    ChooseFile chooseListToOpen_;
    OpenFolder openFolder_;
    bool sizeSettled_ = false;
    QElapsedTimer shownAt_;

    QSplitter* splitter_ = nullptr;
    PreviewPane* preview_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QAction* previewAction_ = nullptr;
    BookFigures* bookFigures_ = nullptr;
    QLabel* bookText_ = nullptr;
    QTimer* bookCountTimer_ = nullptr;  // one count for a burst of list edits
    // The outer rectangle while the window was last in its normal state:
    // what is stored when it closes maximised.
    QRect normalFrame_;
};

} // namespace pagrin
