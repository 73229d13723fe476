/*
 * Runs the converter page: a view of the shared media list, the actions that edit it, and the ways
 * files get into it. Buttons, menus and shortcuts share one set of actions, so these are created
 * before the layout. Each selection change passes through FileListClick, which updates the track
 * choosers and announces the current file. Choosers, drops, list files and files opened from
 * outside lead to RunAdding, which ties the progress window to the adder until the adder reports
 * its end. The adder handles one adding at a time, so opened files wait in FOpenedFiles while it
 * is busy.
 */
#include "convertertab.h"

#include "addform.h"
#include "app/appframe.h"
#include "app/desktop.h"
#include "app/services.h"
#include "app/userinterface.h"
#include "infoform.h"
#include "media/mediaadder.h"
#include "media/medialist.h"
#include "run/converter.h"
#include "trackchoosers.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

namespace {

// Holds exactly the patterns of VideoFiles and AudioFiles together, so an extension added to one
// of those belongs here too. The lists only narrow the file chooser; dropped paths are filtered by
// TMediaAdder::DroppedMediaFiles.
const char *const AllSupported = "*.flv *.m2v *.avi *.mkv *.mpeg *.mpg *.mov *.wmv *.mp4 *.m4v "
                                 "*.dat *.vob *.mp3 *.wav *.aac *.m4a *.m4b *.ac3 *.ogg *.flac "
                                 "*.mp2 *.webm *.m2ts *.avs *.rmvb *.spx *.mts *.mxf *.ts";
const char *const VideoFiles = "*.flv *.m2v *.avi *.mkv *.mpeg *.mpg *.mov *.wmv *.mp4 *.m4v "
                               "*.dat *.vob *.webm *.m2ts *.avs *.rmvb *.mts *.mxf *.ts";
const char *const AudioFiles = "*.mp3 *.wav *.aac *.m4a *.m4b *.ac3 *.ogg *.flac *.mp2 *.spx";

QString openFilter() {
    // Qt's filter syntax separates entries with two semicolons and takes the patterns of an entry
    // from its parentheses.
    return QStringLiteral("All Supported (%1);;Video Files (%2);;Audio Files (%3);;All Files (*)")
        .arg(QLatin1String(AllSupported), QLatin1String(VideoFiles), QLatin1String(AudioFiles));
}

} // namespace

// The parent should already sit in its final window, because the drop handling below is attached
// to whatever window() returns at this moment.
TConverterTab::TConverterTab(TAppFrame &frame, TConverter &converter, QWidget *parent)
    : QWidget(parent), FFrame(frame), FConverter(converter) {
    setObjectName(QStringLiteral("ConverterTab"));
    setAcceptDrops(true);
    CreateActions();
    CreateLayout();
    AddForm = new TAddForm(this);
    InfoForm = new TInfoForm(this);
    // The frame passes on list files and opened files through these signals, so both arrive here
    // without the frame knowing this tab.
    connect(&FFrame, &TAppFrame::addFileListFileRequested, this, &TConverterTab::AddFileListFile);
    connect(&FFrame, &TAppFrame::addFilesRequested, this, &TConverterTab::AddOpenedFiles);
    // Drops on any part of the main window that does not take them itself.
    if (QWidget *top = window(); top && top != this) {
        // Qt sends drag events only to widgets that accept drops, so the filter alone would see
        // nothing.
        top->setAcceptDrops(true);
        top->installEventFilter(this);
    }
}

// Hands the window's drag and drop events to this tab's own handlers. Returning true stops the
// window from handling them again; other events go on as usual. The watched != this test matters
// when the tab is itself the window, whose events already reach the handlers directly.
bool TConverterTab::eventFilter(QObject *watched, QEvent *event) {
    if (watched == window() && watched != this) {
        if (event->type() == QEvent::DragEnter) {
            dragEnterEvent(static_cast<QDragEnterEvent *>(event));
            return true;
        }
        if (event->type() == QEvent::Drop) {
            dropEvent(static_cast<QDropEvent *>(event));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

TConverterTab::~TConverterTab() = default;

// Creates each action once and stores it in its member. CreateLayout and AddToMenus reuse these
// objects, so a button, a context menu item and a main menu item run the same handler.
void TConverterTab::CreateActions() {
    auto make = [this](QAction **slot, const QString &text, const QKeySequence &key,
                       void (TConverterTab::*handler)()) {
        auto *action = new QAction(text, this);
        if (!key.isEmpty()) {
            action->setShortcut(key);
            // Limits the key to times when the focus is in this tab or one of its children, so
            // keys such as Delete and Ctrl+A stay free for text fields elsewhere.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        connect(action, &QAction::triggered, this, handler);
        // A shortcut works only for an action that belongs to a widget, and this also gives the
        // context above the widget it refers to.
        addAction(action);
        *slot = action;
    };
    make(&AddFileAction, tr("Add File"), QKeySequence(Qt::CTRL | Qt::Key_F),
         &TConverterTab::AddFileClick);
    make(&AddFolderAction, tr("Add Folder"), QKeySequence(Qt::CTRL | Qt::Key_G),
         &TConverterTab::AddFolderClick);
    make(&AddFolderTreeAction, tr("Add Folder Tree"), QKeySequence(Qt::CTRL | Qt::Key_H),
         &TConverterTab::AddFolderTreeClick);
    make(&RemoveAction, tr("Remove"), QKeySequence(Qt::Key_Delete), &TConverterTab::RemoveClick);
    make(&RemoveAllAction, tr("Remove All"), QKeySequence(Qt::SHIFT | Qt::Key_Delete),
         &TConverterTab::RemoveAllClick);
    make(&UpAction, tr("Up"), QKeySequence(Qt::CTRL | Qt::Key_Up), &TConverterTab::UpClick);
    make(&DownAction, tr("Down"), QKeySequence(Qt::CTRL | Qt::Key_Down), &TConverterTab::DownClick);
    make(&SelectAllAction, tr("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A),
         &TConverterTab::SelectAllClick);
    make(&SelectNoneAction, tr("Select None"), QKeySequence(Qt::CTRL | Qt::Key_N),
         &TConverterTab::SelectNoneClick);
    // The empty key sequence skips the shortcut setup in make.
    make(&ReverseSelectionAction, tr("Reverse Selection"), QKeySequence(),
         &TConverterTab::ReverseSelectionClick);
    make(&OpenDirectoryAction, tr("Open Directory"), QKeySequence(Qt::CTRL | Qt::Key_O),
         &TConverterTab::OpenDirectoryClick);
    make(&PropertiesAction, tr("Properties"), QKeySequence(Qt::CTRL | Qt::Key_I),
         &TConverterTab::PropertiesClick);
    // Built by hand because it emits a signal with a row instead of calling a member handler. The
    // row is looked up on triggering, and with nothing selected no signal is sent.
    PreviewAction = new QAction(tr("Preview"), this);
    PreviewAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    PreviewAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(PreviewAction, &QAction::triggered, this, [this] {
        if (CurrentRow() >= 0)
            emit previewRequested(CurrentRow());
    });
    addAction(PreviewAction);
    DelaysAction = new QAction(tr("Delays"), this);
    DelaysAction->setToolTip(tr("Adjust the audio and subtitle delays in the preview"));
    // Emits the same signal as Preview, since the delays are adjusted in the preview; a receiver
    // cannot tell the two actions apart.
    connect(DelaysAction, &QAction::triggered, this, [this] {
        if (CurrentRow() >= 0)
            emit previewRequested(CurrentRow());
    });
}

// Replaces the disabled placeholder state: a tool button takes text, tool tip and enabled state
// from its default action and follows later changes to them. Needs the TrimBtn made in
// CreateLayout.
void TConverterTab::SetTrimAction(QAction *trim) {
    TrimBtn->setDefaultAction(trim);
    TrimBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
}

// Needs the actions from CreateActions. Within it the order counts too: the model is set before
// the header sections and the selection model are used, because setModel creates both.
void TConverterTab::CreateLayout() {
    AddMenu = new QMenu(this);
    AddMenu->addAction(AddFileAction);
    AddMenu->addAction(AddFolderAction);
    AddMenu->addAction(AddFolderTreeAction);

    AddBtn = new QToolButton(this);
    AddBtn->setObjectName(QStringLiteral("AddBtn"));
    AddBtn->setText(tr("Add"));
    AddBtn->setMenu(AddMenu);
    // Splits the button: its main part runs Add File through clicked, and its arrow opens the menu
    // with all three ways of adding.
    AddBtn->setPopupMode(QToolButton::MenuButtonPopup);
    AddBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(AddBtn, &QToolButton::clicked, this, &TConverterTab::AddFileClick);

    // A push button has no default action, so its click triggers the action instead. The text is
    // copied once; a later change to the action's text or enabled state does not reach the button.
    auto button = [this](QPushButton **slot, const QString &name, QAction *action) {
        auto *b = new QPushButton(action->text(), this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, action, &QAction::trigger);
        *slot = b;
    };
    button(&RemoveBtn, QStringLiteral("RemoveBtn"), RemoveAction);
    button(&UpBtn, QStringLiteral("UpBtn"), UpAction);
    button(&DownBtn, QStringLiteral("DownBtn"), DownAction);
    button(&PropertiesBtn, QStringLiteral("PropertiesBtn"), PropertiesAction);
    // Unlike the helper above, this binds the button to the action, so text and enabled state stay
    // in step. No clicked connection is needed, and adding one would run the action twice.
    auto toolButton = [this](QToolButton **slot, const QString &name, QAction *action) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setDefaultAction(action);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        *slot = b;
    };
    toolButton(&PreviewBtn, QStringLiteral("PreviewBtn"), PreviewAction);
    toolButton(&DelaysBtn, QStringLiteral("DelaysBtn"), DelaysAction);
    // Until the main window gives it its Trim item.
    TrimBtn = new QToolButton(this);
    TrimBtn->setObjectName(QStringLiteral("ButtonTrim"));
    TrimBtn->setText(tr("Trim"));
    TrimBtn->setEnabled(false);
    EffectsBtn = new QPushButton(tr("Effects"), this);
    EffectsBtn->setObjectName(QStringLiteral("EffectsBtn"));
    connect(EffectsBtn, &QPushButton::clicked, this, &TConverterTab::effectsRequested);

    FileList = new QTreeView(this);
    FileList->setObjectName(QStringLiteral("FileList"));
    FileList->setModel(&FConverter.MediaList());
    FileList->setRootIsDecorated(false);
    FileList->setUniformRowHeights(true);
    FileList->setAllColumnsShowFocus(true);
    FileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FileList->setContextMenuPolicy(Qt::CustomContextMenu);
    // With the last section no longer stretching, column 0 alone takes the spare width, while
    // columns 1 to 3 fit their contents. The loop relies on the model having at least four
    // columns.
    FileList->header()->setStretchLastSection(false);
    FileList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c)
        FileList->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);

    ListMenu = new QMenu(this);
    ListMenu->addAction(AddFileAction);
    ListMenu->addAction(AddFolderAction);
    ListMenu->addAction(AddFolderTreeAction);
    ListMenu->addSeparator();
    ListMenu->addAction(RemoveAction);
    ListMenu->addAction(RemoveAllAction);
    ListMenu->addSeparator();
    ListMenu->addAction(UpAction);
    ListMenu->addAction(DownAction);
    ListMenu->addSeparator();
    ListMenu->addAction(SelectAllAction);
    ListMenu->addAction(SelectNoneAction);
    ListMenu->addAction(ReverseSelectionAction);
    ListMenu->addSeparator();
    ListMenu->addAction(PreviewAction);
    ListMenu->addAction(DelaysAction);
    ListMenu->addAction(OpenDirectoryAction);
    ListMenu->addAction(PropertiesAction);
    // The position arrives in viewport coordinates, because the list is a scroll area; mapping it
    // from FileList itself would misplace the menu by the header's height.
    connect(FileList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { ListMenu->popup(FileList->viewport()->mapToGlobal(pos)); });
    // Takes the row that was clicked rather than CurrentRow, which gives the topmost row of a
    // larger selection.
    connect(FileList, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit previewRequested(index.row());
    });
    // The connection belongs to the present selection model. Setting another model on the list
    // would create a new one and leave this connection behind.
    connect(FileList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TConverterTab::FileListClick);
    // The hint counts the rows whatever changes them.
    TMediaList *model = &FConverter.MediaList();
    connect(model, &QAbstractItemModel::rowsInserted, this, &TConverterTab::UpdateListHint);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TConverterTab::UpdateListHint);
    connect(model, &QAbstractItemModel::modelReset, this, &TConverterTab::UpdateListHint);
    connect(model, &QAbstractItemModel::layoutChanged, this, &TConverterTab::UpdateListHint);
    // Sets the hint for the rows already there, for which no signal will come.
    UpdateListHint();

    // FileListClick uses the choosers without a null check, so they must exist before a selection
    // can change.
    Choosers = new TTrackChoosers(FConverter.MediaList(), this);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    buttons->addWidget(AddBtn);
    buttons->addWidget(RemoveBtn);
    buttons->addWidget(UpBtn);
    buttons->addWidget(DownBtn);
    buttons->addWidget(EffectsBtn);
    buttons->addSpacing(8);
    buttons->addWidget(PreviewBtn);
    buttons->addWidget(DelaysBtn);
    buttons->addWidget(TrimBtn);
    buttons->addStretch(1);
    buttons->addWidget(PropertiesBtn);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(buttons);
    layout->addWidget(FileList, 1);
    layout->addWidget(Choosers);
}

void TConverterTab::UpdateListHint() {
    FileList->setToolTip(QStringLiteral("List of files (") +
                         QString::number(FConverter.MediaList().rowCount()) +
                         QStringLiteral(" files)"));
}

// Each of the three menus may be null and is then skipped. A null fileBefore puts the adding
// actions at the end of the file menu.
void TConverterTab::AddToMenus(QMenu *fileMenu, QAction *fileBefore, QMenu *editMenu,
                               QMenu *toolsMenu) {
    if (fileMenu) {
        fileMenu->insertActions(fileBefore, {AddFileAction, AddFolderAction, AddFolderTreeAction});
    }
    if (editMenu) {
        // For an empty menu value(0) gives null, and inserting before null appends. All groups go
        // before this same action, so they end up in the order written: remove, move, select, then
        // the menu's former items.
        QAction *first = editMenu->actions().value(0);
        editMenu->insertActions(first, {RemoveAction, RemoveAllAction});
        editMenu->insertSeparator(first);
        editMenu->insertActions(first, {UpAction, DownAction});
        editMenu->insertSeparator(first);
        editMenu->insertActions(first, {SelectAllAction, SelectNoneAction, ReverseSelectionAction});
        editMenu->insertSeparator(first);
    }
    if (toolsMenu) {
        QAction *first = toolsMenu->actions().value(0);
        auto *fileInfo = new QAction(tr("File Info"), this);
        connect(fileInfo, &QAction::triggered, this, &TConverterTab::PropertiesClick);
        toolsMenu->insertActions(first, {fileInfo, OpenDirectoryAction, PreviewAction});
        toolsMenu->insertSeparator(first);
    }
}

// ------------------------------------------------------------------ selection

QList<int> TConverterTab::SelectedRows() const {
    QList<int> rows;
    for (const QModelIndex &index : FileList->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model gives rows in no promised order. CurrentRow relies on ascending order
    // for its first row, and moveUp and moveDown receive the rows in it too.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The topmost selected row, or -1 when nothing is selected. This is not the view's focus row: with
// rows 2 and 5 selected and the focus on 5, it returns 2.
int TConverterTab::CurrentRow() const {
    const QList<int> rows = SelectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

// Replaces the selection with the given rows. Rows outside the list are skipped, and an empty list
// clears the selection.
void TConverterTab::SelectRows(const QList<int> &rows) {
    QItemSelection selection;
    // Each range runs from column 0 to the last column, because selectedRows reports only rows
    // selected in full.
    const int last = FConverter.MediaList().columnCount() - 1;
    for (int row : rows) {
        if (row >= 0 && row < FConverter.MediaList().count())
            selection.select(FConverter.MediaList().index(row, 0),
                             FConverter.MediaList().index(row, last));
    }
    FileList->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // Moves the keyboard focus to the last given row. NoUpdate keeps the selection just made,
    // which setCurrentIndex could otherwise alter.
    if (!rows.isEmpty())
        FileList->selectionModel()->setCurrentIndex(FConverter.MediaList().index(rows.last(), 0),
                                                    QItemSelectionModel::NoUpdate);
    // Called directly as well, since selectionChanged stays silent when the same rows are selected
    // again although the files in them may have changed.
    FileListClick();
}

// May run several times for one change. The choosers are refreshed each time, but the signal goes
// out only when the path differs from FCurrentPath, and it carries an empty path when nothing is
// selected. Moving the selected file from row 3 to row 2 therefore sends no signal.
void TConverterTab::FileListClick() {
    const int row = CurrentRow();
    Choosers->ShowRow(row);
    const QString path = row >= 0 ? FConverter.MediaList().item(row).FilePath : QString();
    if (path != FCurrentPath) {
        FCurrentPath = path;
        emit currentFileChanged(path);
    }
}

void TConverterTab::SelectAllClick() {
    FileList->selectAll();
}

void TConverterTab::SelectNoneClick() {
    FileList->clearSelection();
}

// Selects the rows that were not selected: of five rows with 1 and 3 selected, 0, 2 and 4 result.
// With all rows selected the new list is empty, which clears the selection.
void TConverterTab::ReverseSelectionClick() {
    const QList<int> selected = SelectedRows();
    QList<int> flipped;
    for (int row = 0; row < FConverter.MediaList().count(); ++row) {
        if (!selected.contains(row))
            flipped.append(row);
    }
    SelectRows(flipped);
}

// ----------------------------------------------------------------- list edits

void TConverterTab::RemoveClick() {
    FConverter.MediaList().removeRows(SelectedRows());
    // Brings the choosers and FCurrentPath in line with the list as it stands after the removal.
    FileListClick();
}

void TConverterTab::RemoveAllClick() {
    if (FConverter.MediaList().count() == 0)
        return;
    // The work is done in the callback, so nothing is removed until the answer is Yes.
    Services::ui().ask(this, QStringLiteral("Remove All"),
                       QStringLiteral("Remove all from file list?"), TButtons::YesNo,
                       TMsgKind::Question, [this](TAnswer answer) {
                           if (answer != TAnswer::Yes)
                               return;
                           FConverter.MediaList().clear();
                           FileListClick();
                       });
}

void TConverterTab::UpClick() {
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    // Selects the rows that moveUp returns, so the selection follows the files and repeated clicks
    // keep moving them.
    SelectRows(FConverter.MediaList().moveUp(rows));
    // A click on the button may have taken the focus; giving it back lets the keyboard go on
    // working in the list.
    FileList->setFocus();
}

void TConverterTab::DownClick() {
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    SelectRows(FConverter.MediaList().moveDown(rows));
    FileList->setFocus();
}

void TConverterTab::OpenDirectoryClick() {
    const int row = CurrentRow();
    if (row < 0)
        return;
    const QString path = FConverter.MediaList().item(row).FilePath;
    // Tests the folder and not the file, so the folder still opens when the file has been deleted
    // or renamed.
    if (QFileInfo(QFileInfo(path).absolutePath()).isDir())
        Services::desktop().showInFileManager(path);
}

void TConverterTab::PropertiesClick() {
    const int row = CurrentRow();
    if (row < 0)
        return;
    InfoForm->ShowFile(FConverter.MediaList().item(row).FilePath);
    // Modality has to be set before show, because changing it on a visible window has no effect
    // until the window is hidden and shown again.
    InfoForm->setWindowModality(Qt::ApplicationModal);
    InfoForm->show();
    InfoForm->raise();
}

// --------------------------------------------------------------------- adding

QString TConverterTab::StartFolder() const {
    // The last folder may have been deleted or be on a removed drive, so it is used only while it
    // exists; otherwise the result is empty.
    const QString last = FConverter.Choices().LastDir;
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : QString();
}

// Starts one adding with the given work and returns whether it began. A request made while another
// adding runs is refused without touching the progress window, which belongs to the running one.
bool TConverterTab::RunAdding(const std::function<bool(TMediaAdder &)> &work) {
    TMediaAdder &adder = FConverter.Adder();
    if (adder.IsAdding())
        return false;
    // The window is connected before the work starts, so signals sent from within work are not
    // missed.
    const auto links = ShowAdding(adder);
    if (!work(adder)) {
        // The adding did not start, so its end handler is not relied on to clean up. Links left
        // here would react to the next adding and double its handling.
        for (const QMetaObject::Connection &link : std::as_const(*links))
            disconnect(link);
        AddForm->hide();
        return false;
    }
    return true;
}

// Connects and shows the progress window for an adding about to start or already running. The
// shared list lets the end handler drop all three connections, its own included; RunAdding uses
// the same list when the start fails.
std::shared_ptr<QList<QMetaObject::Connection>> TConverterTab::ShowAdding(TMediaAdder &adder) {
    // The adding goes on while the event loop runs; its end hides the window again.
    auto links = std::make_shared<QList<QMetaObject::Connection>>();
    *links << connect(AddForm, &TAddForm::abortRequested, &adder, &TMediaAdder::Abort);
    *links << connect(&adder, &TMediaAdder::fileStarted, AddForm, &TAddForm::ShowFile);
    *links << connect(&adder, &TMediaAdder::finished, this, [this, links](int added) {
        for (const QMetaObject::Connection &link : std::as_const(*links))
            disconnect(link);
        AddForm->hide();
        // With nothing selected the first file of this adding is, so that its
        // choosers show what it holds.
        const int count = FConverter.MediaList().count();
        // Counts back from the end of the list: with 10 rows after adding 3, row 7 is selected. An
        // existing selection is left alone.
        if (CurrentRow() < 0 && added > 0 && count > 0)
            SelectRows({std::max(0, count - added)});
        else if (CurrentRow() < 0)
            FileListClick();
        emit addingFinished(added);
    });
    AddForm->ResetText();
    AddForm->show();
    AddForm->raise();
    return links;
}

void TConverterTab::AddFileClick() {
    Services::ui().chooseOpenFiles(
        this, QStringLiteral("Add File"), StartFolder(), openFilter(),
        [this](const QStringList &files) {
            if (files.isEmpty())
                return;
            // Remembers the folder of the last chosen file, for StartFolder to offer next time.
            FConverter.Choices().LastDir = QFileInfo(files.last()).absolutePath();
            RunAdding([files](TMediaAdder &adder) { return adder.AddFiles(files); });
        });
}

void TConverterTab::AddFolderClick() {
    Services::ui().chooseFolder(
        this, QStringLiteral("Add Folder"), StartFolder(), [this](const QString &folder) {
            if (folder.isEmpty())
                return;
            FConverter.Choices().LastDir = folder;
            RunAdding([folder](TMediaAdder &adder) { return adder.AddFolder(folder); });
        });
}

void TConverterTab::AddFolderTreeClick() {
    Services::ui().chooseFolder(this, QStringLiteral("Add Folder Tree"), StartFolder(),
                                [this](const QString &folder) {
                                    if (folder.isEmpty())
                                        return;
                                    FConverter.Choices().LastDir = folder;
                                    RunAdding([folder](TMediaAdder &adder) {
                                        // The source is made by the same adder that then reads the
                                        // files from it.
                                        return adder.AddFromSource(adder.FolderTreeSource(folder));
                                    });
                                });
}

void TConverterTab::AddDroppedFiles(const QStringList &paths) {
    const QStringList files = TMediaAdder::DroppedMediaFiles(paths);
    // When no media file is left after filtering, the progress window is not shown at all.
    if (files.isEmpty())
        return;
    RunAdding([files](TMediaAdder &adder) { return adder.AddFiles(files); });
}

void TConverterTab::AddFileListFile(const QString &listFile) {
    // The command line's list, whose adding began while the windows were built.
    if (FFrame.TakeListFileAddingStarted()) {
        // Only the progress window is attached here, as starting the list again would add its
        // files twice. If that adding has already ended, there is nothing to show.
        if (FConverter.Adder().IsAdding())
            ShowAdding(FConverter.Adder());
        return;
    }
    RunAdding([listFile](TMediaAdder &adder) { return adder.AddFileListFile(listFile); });
}

// Queues the files first and then tries to start, so files arriving during an adding are kept
// rather than refused by RunAdding.
void TConverterTab::AddOpenedFiles(const QStringList &files) {
    FOpenedFiles << files;
    AddWaitingOpenedFiles();
}

void TConverterTab::AddWaitingOpenedFiles() {
    if (FOpenedFiles.isEmpty())
        return;
    TMediaAdder &adder = FConverter.Adder();
    if (adder.IsAdding()) {
        // One connection is enough for any number of arrivals: if B and C come while A is being
        // added, both wait in FOpenedFiles and go in together after A.
        if (!FWaitingForAdder) {
            FWaitingForAdder = true;
            connect(
                &adder, &TMediaAdder::finished, this,
                [this] {
                    FWaitingForAdder = false;
                    // After the adding's own end handlers.
                    QMetaObject::invokeMethod(this, &TConverterTab::AddWaitingOpenedFiles,
                                              Qt::QueuedConnection);
                },
                Qt::SingleShotConnection);
        }
        return;
    }
    // Empties the queue before the adding starts, so files that arrive during it form a new batch
    // and these are not added again.
    const QStringList files = std::exchange(FOpenedFiles, QStringList());
    RunAdding([files](TMediaAdder &adder) { return adder.AddFiles(files); });
}

void TConverterTab::dragEnterEvent(QDragEnterEvent *event) {
    // Without this acceptance Qt sends no drop event for the drag.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TConverterTab::dropEvent(QDropEvent *event) {
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        // Web addresses and other URLs that are not local files are left out, since the adder
        // works with file paths.
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    event->acceptProposedAction();
    // The adding starts after the drop has completed.
    QMetaObject::invokeMethod(
        this, [this, paths] { AddDroppedFiles(paths); }, Qt::QueuedConnection);
}
