/*
 * Drives disc ripping from the screen: a folder goes to the reader, its titles come back through
 * ReaderFinished and fill the choosers, and Choices packs the selection into a job for the run.
 * The job list and the bars are redrawn from the run's signals. A successful start locks the
 * controls and runEnded unlocks them. Install joins the tab to the main window through callbacks;
 * they may be unset, so each use tests them first.
 */
#include "dvdtab.h"

#include "run/overallprogress.h"

#include "app/appframe.h"
#include "app/services.h"
#include "app/uishell.h"
#include "app/userinterface.h"
#include "dvd/dvdreader.h"
#include "run/converter.h"
#include "settings/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Picks the icon of a job row from the widget's own style, so it matches the look of the
// application.
QIcon StateIcon(const QWidget *w, TDVDRun::TRowState state) {
    switch (state) {
    case TDVDRun::rsRunning:
        return w->style()->standardIcon(QStyle::SP_MediaPlay);
    case TDVDRun::rsDone:
        return w->style()->standardIcon(QStyle::SP_DialogApplyButton);
    case TDVDRun::rsStopped:
        return w->style()->standardIcon(QStyle::SP_MediaStop);
    case TDVDRun::rsFailed:
        return w->style()->standardIcon(QStyle::SP_MessageBoxCritical);
    // Every state without a case above, such as a job that has not run, gets the pause icon.
    default:
        return w->style()->standardIcon(QStyle::SP_MediaPause);
    }
}

QString Normalized(const QString &folder) {
    // A trailing "/" is kept: it is part of what the user typed (and of the name).
    return QDir::fromNativeSeparators(folder.trimmed());
}

} // namespace

// The run and the reader are used by reference and not owned, so both must outlive the tab.
TDVDTab::TDVDTab(TDVDRun &Run, TDVDReader &Reader, ConversionOptions &Options, QWidget *parent)
    : QWidget(parent), FRun(Run), FReader(Reader), FOptions(Options) {
    setObjectName(QStringLiteral("DVDTab"));
    // Has to come before the connections, because their handlers write to the controls made here.
    CreateControls();
    connect(&FReader, &TDVDReader::progress, this,
            [this](const QString &text) { DVDLoadLabel->setText(text); });
    connect(&FReader, &TDVDReader::finished, this, &TDVDTab::ReaderFinished);
    connect(&FRun, &TDVDRun::rowsChanged, this, &TDVDTab::RefreshJobList);
    connect(&FRun, &TDVDRun::rowChanged, this, &TDVDTab::RefreshRow);
    connect(&FRun, &TDVDRun::progressChanged, this, &TDVDTab::RefreshProgress);
    // The controls are unlocked only by this signal, whichever way the run ended; the Stop handler
    // itself unlocks nothing.
    connect(&FRun, &TDVDRun::runEnded, this, &TDVDTab::EnableDVDControls);
    // The signal's own flag and text are not used for the button; ShowPaused asks the run's guard
    // who paused it.
    connect(&FRun, &TDVDRun::pausedChanged, this,
            [this](bool paused, const QString &) { ShowPaused(paused); });
}

TDVDTab::~TDVDTab() = default;

void TDVDTab::CreateControls() {
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);

    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("Disc Folder:"), this));
    DVDFolderEdit = new QLineEdit(this);
    DVDFolderEdit->setObjectName(QStringLiteral("DVDFolderEdit"));
    DVDFolderEdit->setMaxLength(255);
    folderRow->addWidget(DVDFolderEdit, 1);
    DVDFolderBrowseBtn = new QToolButton(this);
    DVDFolderBrowseBtn->setObjectName(QStringLiteral("DVDFolderBrowseBtn"));
    DVDFolderBrowseBtn->setText(QStringLiteral("..."));
    folderRow->addWidget(DVDFolderBrowseBtn);
    ReadDVDBtn = new QPushButton(QStringLiteral("Read"), this);
    ReadDVDBtn->setObjectName(QStringLiteral("ReadDVDBtn"));
    folderRow->addWidget(ReadDVDBtn);
    OpenDVDBtn = new QToolButton(this);
    OpenDVDBtn->setObjectName(QStringLiteral("OpenDVDBtn"));
    OpenDVDBtn->setText(QStringLiteral("Open DVD"));
    OpenDVDBtn->setToolTip(QStringLiteral("Open and read content of a DVD folder"));
    folderRow->addWidget(OpenDVDBtn);
    root->addLayout(folderRow);

    DVDPages = new QTabWidget(this);
    DVDPages->setObjectName(QStringLiteral("DVDPages"));
    root->addWidget(DVDPages, 1);

    // Page "DVD".
    auto *page = new QWidget(DVDPages);
    page->setObjectName(QStringLiteral("DVDPage"));
    auto *grid = new QGridLayout(page);
    // The current grid row. The last cell placed in a row moves it on with r++, so a new row can
    // be put in between without renumbering the others.
    int r = 0;
    grid->addWidget(new QLabel(QStringLiteral("Titles:"), page), r, 0);
    TitlesList = new QComboBox(page);
    TitlesList->setObjectName(QStringLiteral("TitlesList"));
    grid->addWidget(TitlesList, r, 1);
    auto *arrows = new QHBoxLayout;
    DVDPreTitleBtn = new QPushButton(QStringLiteral("<"), page);
    DVDPreTitleBtn->setObjectName(QStringLiteral("DVDPreTitleBtn"));
    DVDNextTitleBtn = new QPushButton(QStringLiteral(">"), page);
    DVDNextTitleBtn->setObjectName(QStringLiteral("DVDNextTitleBtn"));
    DVDPreTitleBtn->setMaximumWidth(32);
    DVDNextTitleBtn->setMaximumWidth(32);
    arrows->addWidget(DVDPreTitleBtn);
    arrows->addWidget(DVDNextTitleBtn);
    grid->addLayout(arrows, r++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Audio Track:"), page), r, 0);
    DVDAudioTracksList = new QComboBox(page);
    DVDAudioTracksList->setObjectName(QStringLiteral("DVDAudioTracksList"));
    grid->addWidget(DVDAudioTracksList, r, 1);
    DisableAudioBtn = new QCheckBox(QStringLiteral("Disable Audio"), page);
    DisableAudioBtn->setObjectName(QStringLiteral("DisableAudioBtn"));
    grid->addWidget(DisableAudioBtn, r++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Subtitle Tracks:"), page), r, 0);
    DVDSubtitleTracksList = new QComboBox(page);
    DVDSubtitleTracksList->setObjectName(QStringLiteral("DVDSubtitleTracksList"));
    grid->addWidget(DVDSubtitleTracksList, r, 1);
    DisableSubBtn = new QCheckBox(QStringLiteral("Disable Subtitle"), page);
    DisableSubBtn->setObjectName(QStringLiteral("DisableSubBtn"));
    grid->addWidget(DisableSubBtn, r++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Start Chapter:"), page), r, 0);
    StartChaperList = new QComboBox(page);
    StartChaperList->setObjectName(QStringLiteral("StartChaperList"));
    grid->addWidget(StartChaperList, r++, 1);
    grid->addWidget(new QLabel(QStringLiteral("End Chapter:"), page), r, 0);
    EndChapterList = new QComboBox(page);
    EndChapterList->setObjectName(QStringLiteral("EndChapterList"));
    grid->addWidget(EndChapterList, r++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Output File:"), page), r, 0);
    OutputFileNameEdit = new QLineEdit(page);
    OutputFileNameEdit->setObjectName(QStringLiteral("OutputFileNameEdit"));
    grid->addWidget(OutputFileNameEdit, r++, 1, 1, 2);
    auto *pageButtons = new QHBoxLayout;
    DVDFilterBtn = new QPushButton(QStringLiteral("Filters"), page);
    DVDFilterBtn->setObjectName(QStringLiteral("DVDFilterBtn"));
    DVDAddtoBatchBtn = new QPushButton(QStringLiteral("Add to DVD jobs list"), page);
    DVDAddtoBatchBtn->setObjectName(QStringLiteral("DVDAddtoBatchBtn"));
    DVDStopBtn = new QPushButton(QStringLiteral("Stop"), page);
    DVDStopBtn->setObjectName(QStringLiteral("DVDStopBtn"));
    DVDStopBtn->setEnabled(false);
    pageButtons->addWidget(DVDFilterBtn);
    pageButtons->addStretch(1);
    pageButtons->addWidget(DVDAddtoBatchBtn);
    pageButtons->addWidget(DVDStopBtn);
    grid->addLayout(pageButtons, r++, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    // By now r is the first row below the buttons. Stretching that empty row keeps the controls
    // together at the top.
    grid->setRowStretch(r, 1);
    // This page must stay at index 0: locking and unlocking for a run reach it as widget(0).
    DVDPages->addTab(page, QStringLiteral("DVD"));

    // Page "DVD Jobs".
    auto *jobs = new QWidget(DVDPages);
    jobs->setObjectName(QStringLiteral("DVDJobsPage"));
    auto *jobsLayout = new QVBoxLayout(jobs);
    DVDJobList = new QTreeWidget(jobs);
    DVDJobList->setObjectName(QStringLiteral("DVDJobList"));
    DVDJobList->setColumnCount(2);
    DVDJobList->setHeaderLabels({QStringLiteral("Job"), QStringLiteral("Progress")});
    DVDJobList->setRootIsDecorated(false);
    DVDJobList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Together with the next line this gives the spare width to the job's caption instead of the
    // progress column.
    DVDJobList->header()->setStretchLastSection(false);
    DVDJobList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    jobsLayout->addWidget(DVDJobList, 1);
    auto *jobButtons = new QHBoxLayout;
    DVDBatchRemoveBtn = new QPushButton(QStringLiteral("Remove"), jobs);
    DVDBatchRemoveBtn->setObjectName(QStringLiteral("DVDBatchRemoveBtn"));
    DVDBatchRemoveBtn->setToolTip(QStringLiteral("Remove Selected"));
    DVDBatchClearBtn = new QPushButton(QStringLiteral("Clear"), jobs);
    DVDBatchClearBtn->setObjectName(QStringLiteral("DVDBatchClearBtn"));
    DVDBatchClearBtn->setToolTip(QStringLiteral("Remove all"));
    jobButtons->addWidget(DVDBatchRemoveBtn);
    jobButtons->addWidget(DVDBatchClearBtn);
    jobButtons->addStretch(1);
    jobsLayout->addLayout(jobButtons);
    // This page must stay at index 1, the one DVDBatchStartBtnClick switches to.
    DVDPages->addTab(jobs, QStringLiteral("DVD Jobs"));

    // Below the pages.
    DVDInfoLabel = new QLabel(this);
    DVDInfoLabel->setObjectName(QStringLiteral("DVDInfoLabel"));
    root->addWidget(DVDInfoLabel);
    DVDProgressBar = new QProgressBar(this);
    DVDProgressBar->setObjectName(QStringLiteral("DVDProgressBar"));
    DVDProgressBar->setRange(0, 100);
    DVDProgressBar->setValue(0);
    root->addWidget(DVDProgressBar);
    DVDTotalProgressBar = new QProgressBar(this);
    DVDTotalProgressBar->setObjectName(QStringLiteral("DVDTotalProgressBar"));
    DVDTotalProgressBar->setRange(0, 100);
    DVDTotalProgressBar->setValue(0);
    root->addWidget(DVDTotalProgressBar);
    DVDConsoleEdit = new QLineEdit(this);
    DVDConsoleEdit->setObjectName(QStringLiteral("DVDConsoleEdit"));
    DVDConsoleEdit->setReadOnly(true);
    DVDConsoleEdit->setToolTip(QStringLiteral("DVD ripping console output"));
    root->addWidget(DVDConsoleEdit);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Post-encode action:"), this));
    PostEncodeList3 = new QComboBox(this);
    PostEncodeList3->setObjectName(QStringLiteral("PostEncodeList3"));
    // The position in this list is what the run receives through SetPostEncodeIndex, so reordering
    // the entries changes which action is chosen.
    PostEncodeList3->addItems({QStringLiteral("Nothing"), QStringLiteral("Close"),
                               QStringLiteral("Open Output Folder"), QStringLiteral("Shutdown"),
                               QStringLiteral("Log Off"), QStringLiteral("Restart")});
    bottom->addWidget(PostEncodeList3);
    bottom->addStretch(1);
    DVDBatchStartBtn = new QPushButton(QStringLiteral("Start"), this);
    DVDBatchStartBtn->setObjectName(QStringLiteral("DVDBatchStartBtn"));
    DVDBatchStartBtn->setToolTip(QStringLiteral("Start ripping DVD"));
    DVDBatchStopBtn = new QPushButton(QStringLiteral("Stop"), this);
    DVDBatchStopBtn->setObjectName(QStringLiteral("DVDBatchStopBtn"));
    DVDBatchStopBtn->setEnabled(false);
    DVDPauseBtn = new QPushButton(QStringLiteral("Pause"), this);
    DVDPauseBtn->setObjectName(QStringLiteral("DVDPauseBtn"));
    DVDPauseBtn->setToolTip(QStringLiteral("Pause ripping, or continue it"));
    DVDPauseBtn->setEnabled(false);
    bottom->addWidget(DVDBatchStartBtn);
    bottom->addWidget(DVDPauseBtn);
    bottom->addWidget(DVDBatchStopBtn);
    root->addLayout(bottom);

    // The busy panel shown over the tab while a folder is read.
    DVDLoadPnl = new QFrame(this);
    // The panel belongs to no layout, so it floats above the other controls. That is why its size
    // is set by hand here and its place in SetReading.
    DVDLoadPnl->setObjectName(QStringLiteral("DVDLoadPnl"));
    DVDLoadPnl->setFrameShape(QFrame::StyledPanel);
    // Without a filled background the controls underneath would show through.
    DVDLoadPnl->setAutoFillBackground(true);
    auto *load = new QVBoxLayout(DVDLoadPnl);
    DVDLoadLabel = new QLabel(DVDLoadPnl);
    DVDLoadLabel->setObjectName(QStringLiteral("DVDLoadLabel"));
    ProgressBar1 = new QProgressBar(DVDLoadPnl);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    load->addWidget(DVDLoadLabel);
    load->addWidget(ProgressBar1);
    DVDLoadPnl->resize(280, 70);
    DVDLoadPnl->hide();

    connect(ReadDVDBtn, &QPushButton::clicked, this, &TDVDTab::ReadDVDBtnClick);
    connect(OpenDVDBtn, &QToolButton::clicked, this, &TDVDTab::OpenDVDBtnClick);
    connect(DVDFolderBrowseBtn, &QToolButton::clicked, this, [this] {
        Services::ui().chooseFolder(this, QStringLiteral("Disc Folder"), DVDFolderEdit->text(),
                                    [this](const QString &dir) {
                                        // An empty path means no folder was chosen, so the old one
                                        // and its titles stay.
                                        if (dir.isEmpty())
                                            return;
                                        DVDFolderEdit->setText(dir);
                                        DVDFolderEditAfterDialog();
                                    });
    });
    // The three choosers use activated, which is sent only for a choice by the user. Code that
    // sets an index must therefore call the handler itself, and the two chapter handlers can
    // correct each other's list without calling each other in a loop.
    connect(TitlesList, &QComboBox::activated, this, &TDVDTab::TitlesListChange);
    connect(StartChaperList, &QComboBox::activated, this, &TDVDTab::StartChaperListChange);
    connect(EndChapterList, &QComboBox::activated, this, &TDVDTab::EndChapterListChange);
    connect(DVDPreTitleBtn, &QPushButton::clicked, this, &TDVDTab::DVDPreTitleBtnClick);
    connect(DVDNextTitleBtn, &QPushButton::clicked, this, &TDVDTab::DVDNextTitleBtnClick);
    // Unlike activated, toggled is also sent when code changes the box, so the track list follows
    // the box in either case.
    connect(DisableAudioBtn, &QCheckBox::toggled, this, &TDVDTab::DisableAudioBtnClick);
    connect(DisableSubBtn, &QCheckBox::toggled, this, &TDVDTab::DisableSubBtnClick);
    connect(DVDAddtoBatchBtn, &QPushButton::clicked, this, &TDVDTab::DVDAddtoBatchBtnClick);
    connect(DVDBatchRemoveBtn, &QPushButton::clicked, this, &TDVDTab::DVDBatchRemoveBtnClick);
    connect(DVDBatchClearBtn, &QPushButton::clicked, this, &TDVDTab::DVDBatchClearBtnClick);
    connect(DVDBatchStartBtn, &QPushButton::clicked, this, &TDVDTab::DVDBatchStartBtnClick);
    connect(DVDBatchStopBtn, &QPushButton::clicked, this, &TDVDTab::DVDStopBtnClick);
    connect(DVDPauseBtn, &QPushButton::clicked, this, &TDVDTab::DVDPauseBtnClick);
    connect(DVDStopBtn, &QPushButton::clicked, this, &TDVDTab::DVDStopBtnClick);
    connect(DVDFilterBtn, &QPushButton::clicked, this, [this] {
        if (OnFiltersRequested)
            OnFiltersRequested();
    });
}

// ------------------------------------------------------------------- reading

void TDVDTab::ReadDVDBtnClick() {
    // One reading at a time: a call that arrives while the reader is busy is dropped, with the
    // titles left as they are.
    if (FReader.IsReading())
        return;
    const QString folder = Normalized(DVDFolderEdit->text());
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        // The titles shown belong to no folder that can be read now.
        ClearDVDTitles();
        Services::ui().showMessage(QStringLiteral("Error"),
                                   QStringLiteral("Selected DVD folder doesn't exist."),
                                   TMsgKind::Error);
        return;
    }
    // Clearing first keeps the last disc's titles from staying on screen during the reading or
    // after it fails.
    ClearDVDTitles();
    // Locks before the start. In the other order, a reading that finished at once would unlock
    // first and the tab would then stay locked.
    SetReading(true);
    FReader.Start(folder);
}

// Called with true before a reading and with false from ReaderFinished. The two calls must pair
// up, or the controls listed here stay disabled.
void TDVDTab::SetReading(bool reading) {
    // The tab stays responsive; only a second reading and the choosers are held.
    for (QWidget *w :
         {static_cast<QWidget *>(ReadDVDBtn), static_cast<QWidget *>(OpenDVDBtn),
          static_cast<QWidget *>(DVDFolderBrowseBtn), static_cast<QWidget *>(DVDFolderEdit),
          static_cast<QWidget *>(DVDPages), static_cast<QWidget *>(DVDBatchStartBtn)})
        w->setEnabled(!reading);
    if (reading) {
        DVDLoadLabel->setText(QStringLiteral("Reading title count"));
        // Centres the panel from the tab's present size, so it is done at each reading. A tab 600
        // wide puts the 280 wide panel at 300 - 140 = 160.
        DVDLoadPnl->move(width() / 2 - DVDLoadPnl->width() / 2,
                         height() / 2 - DVDLoadPnl->height() / 2);
        ProgressBar1->setRange(0, 0); // endless
        DVDLoadPnl->show();
        // Brings the panel above its sibling widgets, which could otherwise cover it.
        DVDLoadPnl->raise();
    } else {
        DVDLoadPnl->hide();
        // Ends the endless mode, since a range of 0 to 0 would keep the bar moving.
        ProgressBar1->setRange(0, 100);
    }
}

void TDVDTab::ReaderFinished(bool ok) {
    // Unlocks on success and failure alike, before a message is shown.
    SetReading(false);
    // The tab works on its own list from here on. Its positions must match the entries of
    // TitlesList, because the chosen index is used to look up the title.
    FTitles = FReader.Titles();
    if (!ok) {
        Services::ui().showMessage(QStringLiteral("Error"), FReader.Error(), TMsgKind::Error);
    } else if (!FTitles.isEmpty()) {
        // Titles are numbered from 1 on screen and from 0 in the list, so index 0 reads "Title 1,
        // Duration: ...".
        for (int i = 0; i < FTitles.size(); ++i)
            TitlesList->addItem(QStringLiteral("Title ") + QString::number(i + 1) +
                                QStringLiteral(", Duration: ") +
                                FTitles.at(i).DurationFormatedStr());
        TitlesList->setCurrentIndex(0);
        FCurrentTitle = 0;
        // Setting the index by code sends no activated signal, so the tracks, chapters and output
        // name have to be filled by this direct call.
        TitlesListChange();
    }
    // Sent in every case. A reading that succeeds but finds no titles reports true and leaves the
    // choosers empty without a message.
    emit readingFinished(ok);
}

void TDVDTab::OpenDVDBtnClick() {
    Services::ui().chooseFolder(this, QStringLiteral("Select DVD folder"), DVDFolderEdit->text(),
                                [this](const QString &dir) {
                                    if (dir.isEmpty())
                                        return;
                                    DVDFolderEdit->setText(dir);
                                    // Unlike the browse button, which only puts the path in the
                                    // box and clears the titles, this one starts reading at once.
                                    ReadDVDBtnClick();
                                });
}

void TDVDTab::DVDFolderEditAfterDialog() {
    // The titles on screen belong to the folder chosen before, so they go until the new one is
    // read.
    ClearDVDTitles();
}

void TDVDTab::ClearDVDTitles() {
    // The titles and every list built from them are emptied together, so that no index is left
    // pointing into another disc's data.
    FTitles.clear();
    TitlesList->clear();
    DVDAudioTracksList->clear();
    DVDSubtitleTracksList->clear();
    // The chapters are the old disc's too.
    StartChaperList->clear();
    EndChapterList->clear();
    // -1 stands for no title, and Choices then reports HasTitle as false.
    FCurrentTitle = -1;
    OutputFileNameEdit->clear();
}

void TDVDTab::TitlesListChange() {
    const int index = TitlesList->currentIndex();
    // An empty combo box has the index -1, so this also covers a call before any disc has been
    // read.
    if (index < 0 || index >= FTitles.size())
        return;
    // Kept beside the combo box's own index because Choices takes the title's data from this one.
    FCurrentTitle = index;
    const TTitle &t = FTitles.at(index);
    // The lists are emptied before filling because this runs again for each title chosen. The new
    // entries keep the order of the streams, so a position in the list is also the stream's
    // position.
    DVDAudioTracksList->clear();
    for (const TAudioStream &s : t.AudioStreams)
        DVDAudioTracksList->addItem(s.ID + QStringLiteral(", ") + s.Name);
    if (DVDAudioTracksList->count() > 0)
        DVDAudioTracksList->setCurrentIndex(0);
    DVDSubtitleTracksList->clear();
    for (const TSubtitleStream &s : t.SubtitleStreams)
        DVDSubtitleTracksList->addItem(s.ID + QStringLiteral(", ") + s.Name);
    if (DVDSubtitleTracksList->count() > 0)
        DVDSubtitleTracksList->setCurrentIndex(0);
    // One item per chapter, the last one ending with the title.
    StartChaperList->clear();
    EndChapterList->clear();
    const QStringList items = t.ChapterItems();
    StartChaperList->addItems(items);
    EndChapterList->addItems(items);
    StartChaperList->setCurrentIndex(0);
    // Start on the first chapter and end on the last select the whole title by default. Without
    // chapters the index becomes -1, meaning nothing is selected.
    EndChapterList->setCurrentIndex(EndChapterList->count() - 1);
    // Must come last, because the name is made from the title and chapter indexes set above. It
    // replaces a name the user has typed.
    BuildDVDOutputName();
}

void TDVDTab::StartChaperListChange() {
    // Keeps the start from passing the end by pulling the end along. With chapters 2 to 4 chosen,
    // moving the start to 6 gives 6 to 6.
    if (EndChapterList->currentIndex() < StartChaperList->currentIndex())
        EndChapterList->setCurrentIndex(StartChaperList->currentIndex());
    BuildDVDOutputName();
}

void TDVDTab::EndChapterListChange() {
    // The same rule from the other side: with 5 to 8 chosen, moving the end to 3 gives 3 to 3.
    if (EndChapterList->currentIndex() < StartChaperList->currentIndex())
        StartChaperList->setCurrentIndex(EndChapterList->currentIndex());
    BuildDVDOutputName();
}

void TDVDTab::DVDPreTitleBtnClick() {
    // Stops at the first title and does not wrap round to the last.
    if (TitlesList->count() > 0 && TitlesList->currentIndex() > 0) {
        TitlesList->setCurrentIndex(TitlesList->currentIndex() - 1);
        // The new index was set by code, so the handler has to be called here for the rest of the
        // page to follow.
        TitlesListChange();
    }
}

void TDVDTab::DVDNextTitleBtnClick() {
    // Stops at the last title: with 3 titles, index 2 is not below 3 - 1 and nothing changes.
    if (TitlesList->count() > 0 && TitlesList->currentIndex() < TitlesList->count() - 1) {
        TitlesList->setCurrentIndex(TitlesList->currentIndex() + 1);
        TitlesListChange();
    }
}

void TDVDTab::DisableAudioBtnClick() {
    // Only the list is greyed out. Its selection stays, so clearing the box brings back the same
    // track.
    DVDAudioTracksList->setEnabled(!DisableAudioBtn->isChecked());
}

void TDVDTab::DisableSubBtnClick() {
    DVDSubtitleTracksList->setEnabled(!DisableSubBtn->isChecked());
}

void TDVDTab::BuildDVDOutputName() {
    // The leading :: is needed because this method hides the free function of the same name. The
    // combo boxes count from 0 and the name from 1: the first title with chapters 1 to 12 passes
    // 1, 1 and 12, and an empty list passes 0.
    OutputFileNameEdit->setText(::BuildDVDOutputName(
        Normalized(DVDFolderEdit->text()), TitlesList->currentIndex() + 1,
        StartChaperList->currentIndex() + 1, EndChapterList->currentIndex() + 1));
}

TDVDChoices TDVDTab::Choices() const {
    // Takes a snapshot of the page for AddJob. Track and title indexes go over as the combo boxes
    // count them, from 0, with -1 for an empty list.
    TDVDChoices c;
    c.Folder = Normalized(DVDFolderEdit->text());
    // Tested against the list's size so that the lookup below can never go out of range.
    c.HasTitle = FCurrentTitle >= 0 && FCurrentTitle < FTitles.size();
    if (c.HasTitle)
        c.Title = FTitles.at(FCurrentTitle);
    c.TitleIndex = TitlesList->currentIndex();
    c.TitleText = TitlesList->currentText();
    c.AudioIndex = DVDAudioTracksList->currentIndex();
    c.DisableAudio = DisableAudioBtn->isChecked();
    c.SubtitleIndex = DVDSubtitleTracksList->currentIndex();
    c.DisableSub = DisableSubBtn->isChecked();
    // Chapters are handed over counting from 1. With no chapters in the lists both fields keep
    // their initial values.
    if (StartChaperList->count() > 0) {
        c.StartChapter = StartChaperList->currentIndex() + 1;
        c.EndChapter = EndChapterList->currentIndex() + 1;
    }
    c.OutputName = OutputFileNameEdit->text();
    return c;
}

// ----------------------------------------------------------------- job list

void TDVDTab::DVDAddtoBatchBtnClick() {
    // Remembered before AddJob, because the option may have a different value by the time the
    // callback runs. Only a real change makes the window refresh its choices; the callback's own
    // flag is not looked at.
    const bool twoPass = FOptions.TwoPass;
    FRun.AddJob(FOptions, Choices(), [this, twoPass](bool) {
        if (twoPass != FOptions.TwoPass && OnOptionsChanged)
            OnOptionsChanged();
    });
}

void TDVDTab::RefreshJobList() {
    // The list is rebuilt from the run, so the selection is lost on each change of the rows. Row
    // numbers on screen equal job numbers in the run, which RefreshRow and the removal rely on.
    DVDJobList->clear();
    for (int i = 0; i < FRun.JobCount(); ++i) {
        auto *item = new QTreeWidgetItem(DVDJobList);
        item->setText(0, FRun.Row(i).Caption);
        RefreshRow(i);
    }
}

void TDVDTab::RefreshRow(int row) {
    QTreeWidgetItem *item = DVDJobList->topLevelItem(row);
    // A row number may be out of step with the list while it is being rebuilt or shortened. The
    // item is null when the list has no such row, and the second test covers one the run no longer
    // has.
    if (!item || row >= FRun.JobCount())
        return;
    item->setText(1, FRun.Row(row).Progress);
    item->setIcon(0, StateIcon(this, FRun.Row(row).State));
    // Keeps the running job in sight in a long list.
    if (FRun.Row(row).State == TDVDRun::rsRunning)
        DVDJobList->scrollToItem(item);
}

void TDVDTab::DVDBatchRemoveBtnClick() {
    // The row numbers are gathered before anything is removed, since a removal can rebuild the
    // list and delete these items. They come in the selection's order, which need not be
    // ascending.
    QList<int> rows;
    for (QTreeWidgetItem *item : DVDJobList->selectedItems())
        rows << DVDJobList->indexOfTopLevelItem(item);
    FRun.RemoveJobs(rows);
}

void TDVDTab::DVDBatchClearBtnClick() {
    FRun.ClearJobsAsk();
}

bool TDVDTab::DVDBatchStartBtnClick() {
    // Handed over before Start, so the run knows its closing action from the beginning. A later
    // change in the combo box is not passed on by this tab.
    FRun.SetPostEncodeIndex(PostEncodeList3->currentIndex());
    // A refused start returns before anything is locked, so the tab stays usable as it was.
    if (!FRun.Start())
        return false;
    DisableDVDControls();
    // Shows the job list, where the progress of each row can be followed.
    DVDPages->setCurrentIndex(1);
    // The caption shows the run from its start, even one that ends before the first
    // progress tick.
    if (OnOverallProgress)
        OnOverallProgress(0);
    return true;
}

void TDVDTab::DVDStopBtnClick() {
    // Only asks the run to stop. The controls stay locked until the run reports its end through
    // runEnded.
    FRun.StopBtnClick();
}

void TDVDTab::DVDPauseBtnClick() {
    // A pause for space goes by itself; the button is the user's own pause.
    if (FRun.Guard().IsPausedByUser())
        FRun.Resume();
    else
        FRun.Pause();
}

void TDVDTab::ShowPaused(bool) {
    // The text follows the user's own pause alone. While the run waits for space the button still
    // reads "Pause", in step with what DVDPauseBtnClick would do.
    DVDPauseBtn->setText(FRun.Guard().IsPausedByUser() ? QStringLiteral("Resume")
                                                       : QStringLiteral("Pause"));
    // Adds or removes the "Paused: " in front of the estimate straight away, without waiting for
    // the next progress signal.
    RefreshProgress();
}

void TDVDTab::RefreshProgress() {
    // A signal that arrives after the end must not refill the labels and bars that
    // EnableDVDControls has cleared.
    if (!FRun.IsRunning())
        return;
    DVDConsoleEdit->setText(FRun.ConsoleText());
    // The bar only climbs within a step, and 0 marks a new one. From 40, a report of 35 is
    // ignored, 45 moves it on and 0 sends it back to the start.
    if (FRun.StepProgress() > DVDProgressBar->value() || FRun.StepProgress() == 0)
        DVDProgressBar->setValue(FRun.StepProgress());
    // The total never goes back during a run, not even when a new step begins at 0.
    if (FRun.TotalProgress() > DVDTotalProgressBar->value())
        DVDTotalProgressBar->setValue(FRun.TotalProgress());
    // The total bar says the whole queue's time left: "42% - 1/3 jobs, 0:14:30 left".
    const QString estimate = QStringLiteral("%p% - ") + FRun.EstimateText();
    // Qt replaces %p with the bar's percentage, so the number in the text always agrees with the
    // bar.
    DVDTotalProgressBar->setFormat(FRun.IsPaused() ? QStringLiteral("Paused: ") + estimate
                                                   : estimate);
    DVDInfoLabel->setText(FRun.InfoText());
    if (OnOverallProgress)
        OnOverallProgress(DVDTotalProgressBar->value());
}

// Locks everything that could change the jobs or the disc during a run. EnableDVDControls has to
// undo each item, so the two lists must be changed together.
void TDVDTab::DisableDVDControls() {
    if (OnOtherControlsEnabled)
        OnOtherControlsEnabled(false);
    DVDBatchRemoveBtn->setEnabled(false);
    DVDBatchClearBtn->setEnabled(false);
    DVDBatchStartBtn->setEnabled(false);
    // Only the first page is disabled as a whole. The job page stays live, so its list can still
    // be scrolled during the run.
    DVDPages->widget(0)->setEnabled(false);
    for (QWidget *w :
         {static_cast<QWidget *>(DVDFolderEdit), static_cast<QWidget *>(ReadDVDBtn),
          static_cast<QWidget *>(OpenDVDBtn), static_cast<QWidget *>(DVDFolderBrowseBtn)})
        w->setEnabled(false);
    DVDBatchStopBtn->setEnabled(true);
    DVDPauseBtn->setEnabled(true);
    // A new run begins with the button offering a pause, whatever the last one left there.
    DVDPauseBtn->setText(QStringLiteral("Pause"));
}

// Runs at the end of every run: it releases what DisableDVDControls has locked and wipes the
// traces of the run from the labels and bars.
void TDVDTab::EnableDVDControls() {
    if (OnOtherControlsEnabled)
        OnOtherControlsEnabled(true);
    DVDBatchRemoveBtn->setEnabled(true);
    DVDBatchClearBtn->setEnabled(true);
    DVDBatchStartBtn->setEnabled(true);
    DVDPages->widget(0)->setEnabled(true);
    for (QWidget *w :
         {static_cast<QWidget *>(DVDFolderEdit), static_cast<QWidget *>(ReadDVDBtn),
          static_cast<QWidget *>(OpenDVDBtn), static_cast<QWidget *>(DVDFolderBrowseBtn)})
        w->setEnabled(true);
    DVDStopBtn->setEnabled(false);
    DVDBatchStopBtn->setEnabled(false);
    DVDPauseBtn->setEnabled(false);
    DVDPauseBtn->setText(QStringLiteral("Pause"));
    // Drops the estimate, and a "Paused: " if the run ended while paused.
    DVDTotalProgressBar->setFormat(QStringLiteral("%p%"));
    DVDConsoleEdit->clear();
    DVDInfoLabel->clear();
    // Both bars must go back to 0 here, because RefreshProgress only moves them up. Left at 100,
    // the total would stand still through the whole next run.
    DVDProgressBar->setValue(0);
    DVDTotalProgressBar->setValue(0);
    if (OnOverallProgress)
        OnOverallProgress(-1);
}

// ------------------------------------------------------------------- wiring

TDVDTab *TDVDTab::Install(TUiShell &shell, TDVDRun &Run, TDVDReader &Reader) {
    // The run and the reader come from the workbench with their environment.
    TAppFrame &frame = shell.Frame();
    TConverter &converter = shell.Converter();
    // The callbacks below outlive this method, so they capture plain pointers by value instead of
    // references to its locals. The run, the frame and the shell must therefore live as long as
    // the tab can call back.
    TDVDRun *run = &Run;
    TAppFrame *framePtr = &frame;
    // The tab works on the converter's own options, the same ones the window's conversion choices
    // show.
    auto *tab = new TDVDTab(Run, Reader, converter.Options(), shell.Window());
    shell.SetTabPage(TUiShell::DVDPage, tab);
    TUiShell *window = &shell;
    // Called with false when a run starts and with true when it ends. The tab's own controls are
    // not touched here, as the tab locks them itself.
    tab->OnOtherControlsEnabled = [window](bool on) {
        window->SetOtherTabsEnabled(TUiShell::DVDPage, on);
        window->SetConversionChoicesEnabled(on);
        window->SetMainMenuEnabled(on);
    };
    // The caption and the tray text follow the total; -1 puts the title back.
    // While the run goes on they carry its time left: "42% - 0:14:30 left - " + title.
    tab->OnOverallProgress = [window, framePtr, run](int percent) {
        // Asked for on each call, so a title that has changed in the meantime is picked up.
        const QString title = framePtr->Title();
        // The tab sends -1 from EnableDVDControls, after the run, and 0 to 100 while it lasts.
        if (percent < 0) {
            window->SetCaption(title);
            window->SetTrayToolTip(title);
            return;
        }
        const QString left = run->TimeLeftText();
        window->SetCaption(OverallProgress::Caption(percent, title, left));
        // The tray text as the converter's: "42%, 1/3 jobs, 0:14:30 left".
        window->SetTrayToolTip(QString::number(percent) + QStringLiteral("%, ") +
                               run->EstimateText());
    };
    tab->OnFiltersRequested = [window] { window->ShowDvdFilters(); };
    // Reached when adding a job has changed the two-pass option, so that the window shows the new
    // value.
    tab->OnOptionsChanged = [window] { window->RefreshConversionChoices(); };
    // The window is the context object of both connections, so they end by themselves when it is
    // destroyed.
    QObject::connect(run, &TDVDRun::restoreFromTrayRequested, shell.Window(),
                     [window] { window->RestoreFromTray(); });
    QObject::connect(run, &TDVDRun::closeRequested, shell.Window(),
                     [window] { window->ExitClick(); });
    return tab;
}
