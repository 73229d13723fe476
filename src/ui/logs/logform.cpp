/*
 * Shows the program's logs on tabbed read-only pages and can clear, save or bundle them for a
 * diagnostic report. The main, MPlayer, other and DVD pages mirror lists in the shared TLogs
 * object; the encoder page asks a callback in TSources, and the downloader page reads files in the
 * log folder. CreateFor builds the window, fills the sources and connects it to the main form, and
 * ShowLogs refreshes the pages before showing them. In between, just the main log, the DVD command
 * lines and a run's download command lines update live.
 */
#include "logform.h"

#include "app/appframe.h"
#include "app/diagnosticreport.h"
#include "app/services.h"
#include "app/userinterface.h"
#include "download/downloadlist.h"
#include "download/downloadrun.h"
#include "download/downloadtab.h"
#include "logs/diagnosticbundle.h"
#include "logs/logfiles.h"
#include "logs/logs.h"
#include "mainform.h"
#include "run/converter.h"
#include "run/slotlogsource.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QPlainTextEdit *makeMemo(QWidget *parent, const QString &name) {
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return memo;
}

void showLines(QPlainTextEdit *memo, const QStringList &lines) {
    memo->setPlainText(lines.join(QLatin1Char('\n')));
}

// Turns shown text back into lines. Empty text is handled apart because split would give one empty
// line rather than none.
QStringList memoLines(const QPlainTextEdit *memo) {
    const QString text = memo->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

} // namespace

TLogForm::TLogForm(TLogs &logs, QWidget *parent) : QDialog(parent), FLogs(logs) {
    setObjectName(QStringLiteral("LogForm"));
    setWindowTitle(QStringLiteral("Encoder Logs"));
    CreateControls();
    resize(760, 520);
    connect(&FLogs, &TLogs::logChanged, this, &TLogForm::LogChanged);
}

TLogForm::~TLogForm() = default;

// The caller owns the window through the returned pointer. The callbacks hold on to the frame, the
// converter and the download run without owning them, so these must still exist whenever the
// window uses its sources.
std::unique_ptr<TLogForm> TLogForm::CreateFor(TMainForm &form) {
    TAppFrame &frame = form.Frame();
    TConverter &converter = form.Converter();
    auto window = std::make_unique<TLogForm>(Services::logs());
    TSources sources;
    sources.Title = frame.Title();
    sources.LogFolder = frame.Folders().Log;
    sources.InfoDatPath = frame.Folders().InfoDat();
    sources.SaveMainChoices = [&frame] { emit frame.saveMainChoicesRequested(); };
    // The slots are looked up on each call: they are made after this window.
    sources.EncoderSlotLog = [&converter](int slotNumber) {
        const QList<const TJobSlot *> workers(converter.Encoders().begin(),
                                              converter.Encoders().end());
        return SlotLogSourceFor(workers)(slotNumber);
    };
    TLogForm *logForm = window.get();
    // The downloader page: the slots' console lines when shown, the command lines
    // live while a run makes them.
    if (auto *downloader = qobject_cast<TDownloadTab *>(form.DownloaderTab)) {
        // With any other widget in DownloaderTab the cast gives null; DownloadSlotLines then stays
        // unset and RefreshPages writes no download logs.
        TDownloadRun *run = &downloader->Run();
        sources.DownloadSlotLines = [run] { return run->SlotLines(); };
        QObject::connect(run, &TDownloadRun::commandLinesChanged, logForm,
                         &TLogForm::DownloadCommandLinesChanged);
        // The download list may call this after the window is gone; QPointer is null by then, and
        // the answer is false.
        downloader->List().SetDownloadLogSource(
            [page = QPointer<TLogForm>(logForm)] { return page && page->DownloadPageHasLines(); });
    }
    window->SetSources(sources);
    QObject::connect(form.LogsAction, &QAction::triggered, logForm, &TLogForm::ShowLogs);
    QObject::connect(form.GenerateLogsAction, &QAction::triggered, logForm,
                     [logForm, &form] { logForm->MakeDiagnosticBundle(&form); });
    QObject::connect(&frame, &TAppFrame::saveEncoderLogsRequested, logForm, [logForm, &frame] {
        LogFiles::SaveEncoderLogs(frame.Folders().Log, logForm->Sources().EncoderSlotLog);
    });
    form.LogsAction->setEnabled(true);
    form.GenerateLogsAction->setEnabled(true);
    return window;
}

// Builds the pages. The order of the addTab calls must agree with the page constants, as clearing
// and saving choose their log by tab index, and the saved file's name carries that index.
void TLogForm::CreateControls() {
    auto *layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl, 1);

    MainMemo = makeMemo(this, QStringLiteral("MainMemo"));
    PageControl->addTab(MainMemo, QStringLiteral("Main"));

    auto *converter = new QWidget(this);
    auto *converterLayout = new QVBoxLayout(converter);
    EncoderList = new QComboBox(converter);
    EncoderList->setObjectName(QStringLiteral("EncoderList"));
    for (int n = 1; n <= EncoderSlotLogCount; ++n)
        EncoderList->addItem(QStringLiteral("Encoder %1").arg(n));
    EncoderMemo = makeMemo(converter, QStringLiteral("EncoderMemo"));
    converterLayout->addWidget(EncoderList);
    converterLayout->addWidget(EncoderMemo, 1);
    PageControl->addTab(converter, QStringLiteral("Video/Audio Converter"));

    MPlayerMemo = makeMemo(this, QStringLiteral("MPlayerMemo"));
    PageControl->addTab(MPlayerMemo, QStringLiteral("MPlayer"));
    OtherMemo = makeMemo(this, QStringLiteral("OtherMemo"));
    PageControl->addTab(OtherMemo, QStringLiteral("Others"));

    auto *downloader = new QWidget(this);
    auto *downloaderLayout = new QVBoxLayout(downloader);
    DownloadList = new QComboBox(downloader);
    DownloadList->setObjectName(QStringLiteral("DownloadList"));
    for (int n = 1; n <= LogFiles::DownloadSlotCount; ++n)
        DownloadList->addItem(QStringLiteral("Download Process %1").arg(n));
    // Sits right after the slots, at index DownloadSlotCount, which DownloadCommandLinesChanged
    // selects.
    DownloadList->addItem(QStringLiteral("Command lines"));
    DownloadMemo = makeMemo(downloader, QStringLiteral("DownloadMemo"));
    downloaderLayout->addWidget(DownloadList);
    downloaderLayout->addWidget(DownloadMemo, 1);
    PageControl->addTab(downloader, QStringLiteral("Video Downloader"));

    DVDPageControl = new QTabWidget(this);
    DVDPageControl->setObjectName(QStringLiteral("DVDPageControl"));
    DVDLogMemo = makeMemo(this, QStringLiteral("DVDLogMemo"));
    DVDCMDMemo = makeMemo(this, QStringLiteral("DVDCMDMemo"));
    DVDPageControl->addTab(DVDLogMemo, QStringLiteral("Console Output"));
    DVDPageControl->addTab(DVDCMDMemo, QStringLiteral("Command lines"));
    PageControl->addTab(DVDPageControl, QStringLiteral("DVD Ripper"));

    auto *buttons = new QHBoxLayout;
    ClearBtn = new QPushButton(QStringLiteral("Clear"), this);
    ClearBtn->setObjectName(QStringLiteral("ClearBtn"));
    ClearMenu = new QMenu(ClearBtn);
    ClearSelectedItem = ClearMenu->addAction(QStringLiteral("Clear Selected"));
    ClearAllItem = ClearMenu->addAction(QStringLiteral("Clear All"));
    ClearBtn->setMenu(ClearMenu);
    SaveBtn = new QPushButton(QStringLiteral("Save"), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    buttons->addWidget(ClearBtn);
    buttons->addWidget(SaveBtn);
    buttons->addStretch(1);
    buttons->addWidget(CloseBtn);
    layout->addLayout(buttons);

    // Connected last: adding the first item to an empty combo box already changes its index, and
    // the handlers write to memos that would not exist yet.
    connect(EncoderList, &QComboBox::currentIndexChanged, this, &TLogForm::EncoderListChange);
    connect(DownloadList, &QComboBox::currentIndexChanged, this, &TLogForm::DownloadListChange);
    connect(ClearSelectedItem, &QAction::triggered, this, &TLogForm::ClearSelectedClick);
    connect(ClearAllItem, &QAction::triggered, this, &TLogForm::ClearAllClick);
    connect(SaveBtn, &QPushButton::clicked, this, &TLogForm::SaveClick);
    connect(CloseBtn, &QPushButton::clicked, this, &TLogForm::close);
}

// Without a source, the slot's log is built from empty arguments, so the encoder page can be
// filled before SetSources is called.
QStringList TLogForm::EncoderSlotLines(int slotNumber) const {
    if (FSources.EncoderSlotLog)
        return FSources.EncoderSlotLog(slotNumber);
    return EncoderSlotLog(slotNumber, {}, {});
}

void TLogForm::ShowLogs() {
    RefreshPages();
    show();
    raise();
    activateWindow();
}

void TLogForm::RefreshPages() {
    PageControl->setEnabled(false);
    showLines(MainMemo, FLogs.MainLog);
    EncoderListChange();
    showLines(MPlayerMemo, FLogs.MPlayerLogList);
    showLines(OtherMemo, FLogs.OtherLog);
    // The slots' lines are written to files first because DownloadListChange shows what the files
    // hold; in the other order the page would show the previous state.
    if (FSources.DownloadSlotLines && !FSources.LogFolder.isEmpty())
        LogFiles::SaveDownloadLogs(FSources.LogFolder, FSources.DownloadSlotLines());
    DownloadListChange();
    // Stored in the shared list, not just shown, so that saving and the diagnostic bundle use the
    // same lines.
    if (FSources.DVDOutput)
        FLogs.DVDLog = FSources.DVDOutput();
    showLines(DVDLogMemo, FLogs.DVDLog);
    showLines(DVDCMDMemo, FLogs.DVDCMDLog);
    PageControl->setEnabled(true);
    if (layout())
        layout()->activate();
}

// The list counts from 0 and the slots from 1: "Encoder 1" is index 0 and asks for slot 1.
void TLogForm::EncoderListChange() {
    showLines(EncoderMemo, EncoderSlotLines(EncoderList->currentIndex() + 1));
}

// Clearing first leaves an empty page when there is no log folder or the chosen entry has no file
// yet.
void TLogForm::DownloadListChange() {
    DownloadMemo->clear();
    if (FSources.LogFolder.isEmpty())
        return;
    const QString path =
        LogFiles::DownloadLogPath(FSources.LogFolder, DownloadList->currentIndex());
    if (QFileInfo::exists(path))
        showLines(DownloadMemo, LogFiles::ReadLines(path));
}

void TLogForm::DownloadCommandLinesChanged(const QStringList &lines) {
    {
        // Keeps the index change from running DownloadListChange, which would read the file for
        // text that is replaced right below.
        const QSignalBlocker blocker(DownloadList);
        DownloadList->setCurrentIndex(LogFiles::DownloadSlotCount); // "Command lines"
    }
    showLines(DownloadMemo, lines);
}

void TLogForm::LogChanged(int logId) {
    // Only the logs that grow through AddToLog follow live.
    if (logId == TLogs::MainLogId)
        showLines(MainMemo, FLogs.MainLog);
    else if (logId == TLogs::DVDCMDLogId)
        showLines(DVDCMDMemo, FLogs.DVDCMDLog);
}

void TLogForm::ClearSelectedClick() {
    switch (PageControl->currentIndex()) {
    case MainPage:
        FLogs.MainLog.clear();
        MainMemo->clear();
        break;
    // Just the view is emptied here, and likewise on the downloader page: the lines belong to the
    // slots or files, so a later refresh can bring them back.
    case ConverterPage:
        EncoderMemo->clear();
        break;
    case MPlayerPage:
        FLogs.MPlayerLogList.clear();
        MPlayerMemo->clear();
        break;
    case OthersPage:
        FLogs.OtherLog.clear();
        OtherMemo->clear();
        break;
    case DownloaderPage:
        DownloadMemo->clear();
        break;
    case DVDPage:
        if (DVDPageControl->currentIndex() == DVDConsolePage) {
            FLogs.DVDLog.clear();
            DVDLogMemo->clear();
        } else {
            FLogs.DVDCMDLog.clear();
            DVDCMDMemo->clear();
        }
        break;
    }
}

// Empties the five shared lists and all seven memos. The encoder and download memos have no list
// here, so their sources keep their lines.
void TLogForm::ClearAllClick() {
    FLogs.MainLog.clear();
    FLogs.MPlayerLogList.clear();
    FLogs.OtherLog.clear();
    FLogs.DVDLog.clear();
    FLogs.DVDCMDLog.clear();
    for (QPlainTextEdit *memo :
         {MainMemo, EncoderMemo, MPlayerMemo, OtherMemo, DownloadMemo, DVDLogMemo, DVDCMDMemo})
        memo->clear();
}

bool TLogForm::DownloadPageHasLines() const {
    return !DownloadMemo->document()->isEmpty();
}

// Pages backed by a shared list return that list; the encoder and downloader pages return the text
// of their memo, which shows one combo box entry at a time. An index outside the pages, such as
// -1, gives no lines.
QStringList TLogForm::CurrentPageLines() const {
    switch (PageControl->currentIndex()) {
    case MainPage:
        return FLogs.MainLog;
    case ConverterPage:
        return memoLines(EncoderMemo);
    case MPlayerPage:
        return FLogs.MPlayerLogList;
    case OthersPage:
        return FLogs.OtherLog;
    case DownloaderPage:
        return memoLines(DownloadMemo);
    case DVDPage:
        return DVDPageControl->currentIndex() == DVDConsolePage ? FLogs.DVDLog : FLogs.DVDCMDLog;
    }
    return {};
}

// Proposes a name from the tab index, so the MPlayer page, index 2, gives EncoderLog2.txt.
void TLogForm::SaveClick() {
    const QString name = QStringLiteral("EncoderLog%1.txt").arg(PageControl->currentIndex());
    const QString proposed =
        FSources.LogFolder.isEmpty() ? name : QDir(FSources.LogFolder).filePath(name);
    // The lines are read when a path comes back, not when the dialog opens; an empty path means
    // there is nothing to write.
    Services::ui().chooseSaveFile(
        this, QStringLiteral("Save"), proposed, QStringLiteral("Text Files|*.txt|All Files|*.*"),
        QStringLiteral(".txt"), [this](const QString &path) {
            if (path.isEmpty())
                return;
            if (!LogFiles::WriteLines(path, CurrentPageLines()))
                Services::ui().showMessage(QStringLiteral("Error"),
                                           QStringLiteral("Cannot write ") + path, TMsgKind::Error);
        });
}

// Draws the widget into an image and encodes it in memory. An empty array stands for a null
// widget, a null image or a failed write, so callers need one check.
QByteArray TLogForm::GrabJpeg(QWidget *widget) {
    if (!widget)
        return {};
    const QImage image = widget->grab().toImage();
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    writer.setProgressiveScanWrite(true);
    if (!writer.write(image))
        return {};
    return bytes;
}

// Collects the logs without refreshing the pages: the shared lists are taken directly, each
// encoder slot is asked again, and the downloader text is what its memo shows now.
bool TLogForm::MakeDiagnosticBundle(QWidget *mainWindow) {
    TDiagnosticBundle bundle;
    bundle.Title = FSources.Title;
    bundle.MainLog = FLogs.MainLog;
    for (int n = 1; n <= EncoderSlotLogCount; ++n)
        bundle.EncoderSlotLogs << EncoderSlotLines(n);
    bundle.MPlayerLog = FLogs.MPlayerLogList;
    bundle.OtherLog = FLogs.OtherLog;
    bundle.DownloaderText = memoLines(DownloadMemo);
    bundle.DVDLog = FLogs.DVDLog;
    bundle.DVDCMDLog = FLogs.DVDCMDLog;
    if (FSources.SaveMainChoices)
        FSources.SaveMainChoices();
    bundle.InfoDatPath = FSources.InfoDatPath;
    // The client area: below the menu bar of a main window.
    QWidget *client = mainWindow;
    // A window that isn't a QMainWindow, or has no central widget, is captured whole.
    if (auto *window = qobject_cast<QMainWindow *>(mainWindow); window && window->centralWidget())
        client = window->centralWidget();
    bundle.ScreenshotJpeg = GrabJpeg(client);
    // The leading :: picks the free function; without it the name would mean this method.
    return ::MakeDiagnosticBundle(bundle);
}
