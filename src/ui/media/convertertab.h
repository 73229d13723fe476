#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QToolButton;
class QPushButton;
class QTreeView;
class TAddForm;
class TAppFrame;
class TConverter;
class TInfoForm;
class TMediaAdder;
class TTrackChoosers;

// The "Video/Audio Converter" tab: the media list `FileList` (row i shows item i of
// FMasterFileInfoList), its commands (buttons, context menu, keys), the audio and
// subtitle choosers, the adding commands with their progress window, dropped files,
// and the Properties window.
class TConverterTab : public QWidget {
    Q_OBJECT
public:
    TConverterTab(TAppFrame &frame, TConverter &converter, QWidget *parent);
    ~TConverterTab() override;

    // Puts the list commands into the main window's menus: the adding commands in
    // the File menu before `fileBefore`, the list edits at the top of the Edit menu,
    // Properties ("File Info") and Open Directory in the Tools menu.
    void AddToMenus(QMenu *fileMenu, QAction *fileBefore, QMenu *editMenu, QMenu *toolsMenu);

    // --------------------------------------------------------------- commands
    void AddFileClick();
    void AddFolderClick();
    void AddFolderTreeClick();
    // Dropped paths: files with a media extension are added, everything else skipped.
    void AddDroppedFiles(const QStringList &paths);
    // Every line of a text list file (the command line's argument 1).
    void AddFileListFile(const QString &listFile);
    // Files named on the command line (opened from the file manager, or handed over
    // by a later start). They wait while another adding is in progress, then are
    // added in the order they came.
    void AddOpenedFiles(const QStringList &files);
    void RemoveClick();
    void RemoveAllClick();
    void UpClick();
    void DownClick();
    void SelectAllClick();
    void SelectNoneClick();
    void ReverseSelectionClick();
    void OpenDirectoryClick();
    void PropertiesClick();
    // Refreshes the choosers from the current row, as a click on a row does.
    void FileListClick();
    // The file list's hint: "List of files (N files)".
    void UpdateListHint();

    // The selected rows in ascending order, and the current row (the first selected
    // one, -1 when none).
    QList<int> SelectedRows() const;
    int CurrentRow() const;
    void SelectRows(const QList<int> &rows);

    QTreeView *FileList = nullptr;
    TTrackChoosers *Choosers = nullptr;
    TAddForm *AddForm = nullptr;
    TInfoForm *InfoForm = nullptr;
    QToolButton *AddBtn = nullptr;
    QPushButton *RemoveBtn = nullptr;
    QPushButton *UpBtn = nullptr;
    QPushButton *DownBtn = nullptr;
    QPushButton *PropertiesBtn = nullptr;
    // "Effects": the Filters window for every file of the list.
    QPushButton *EffectsBtn = nullptr;
    QMenu *AddMenu = nullptr;
    QMenu *ListMenu = nullptr; // the list's context menu, with every list command

    QAction *AddFileAction = nullptr;       // Ctrl+F
    QAction *AddFolderAction = nullptr;     // Ctrl+G
    QAction *AddFolderTreeAction = nullptr; // Ctrl+H
    QAction *RemoveAction = nullptr;        // Delete
    QAction *RemoveAllAction = nullptr;     // Shift+Delete
    QAction *UpAction = nullptr;            // Ctrl+Up
    QAction *DownAction = nullptr;          // Ctrl+Down
    QAction *SelectAllAction = nullptr;     // Ctrl+A
    QAction *SelectNoneAction = nullptr;    // Ctrl+N
    QAction *ReverseSelectionAction = nullptr;
    QAction *OpenDirectoryAction = nullptr; // Ctrl+O
    QAction *PropertiesAction = nullptr;    // Ctrl+I
    QAction *PreviewAction = nullptr;       // Ctrl+P, double click
    QAction *DelaysAction = nullptr;        // the preview, for the delays
    // The toolbar's "Preview", "Delays" and "Trim"; Trim shows the main window's
    // Trim item (SetTrimAction), which the Settings can disable.
    QToolButton *PreviewBtn = nullptr;
    QToolButton *DelaysBtn = nullptr;
    QToolButton *TrimBtn = nullptr;
    void SetTrimAction(QAction *trim);

signals:
    // The preview window (and the small player) act on these.
    void previewRequested(int row);
    void currentFileChanged(const QString &path);
    void addingFinished(int added);
    // The "Effects" button: the Filters window for the media list.
    void effectsRequested();

protected:
    // Files dropped anywhere on the main window come here too.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void CreateActions();
    void CreateLayout();
    // Shows the adding window, runs the adding, closes the window. Returns the count.
    bool RunAdding(const std::function<bool(TMediaAdder &)> &work);
    // Shows the adding window for the adding in progress until it ends; returns the
    // connections that follow it.
    std::shared_ptr<QList<QMetaObject::Connection>> ShowAdding(TMediaAdder &adder);
    QString StartFolder() const;
    void AddWaitingOpenedFiles();

    TAppFrame &FFrame;
    TConverter &FConverter;
    QString FCurrentPath;
    QStringList FOpenedFiles; // waiting for the adding in progress to end
    bool FWaitingForAdder = false;
};
