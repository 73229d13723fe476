/*
 * Shows the downloader page and ties its controls to a download list and a download run. Links
 * from the box, the prompts and the batch window go to the list; its signals create and remove the
 * row widgets, so FRows follows the list and a row's index is also its item's index. Signals of
 * the run fill the rows, the total bar, the caption and the tray text, and lock the controls while
 * it lasts. List and run are either handed in or created here as children of the tab.
 */
#include "downloadtab.h"

#include "batchaddform.h"
#include "downloaduiitem.h"
#include "videoaddingform.h"

#include "app/appframe.h"
#include "app/services.h"
#include "app/toolpaths.h"
#include "app/uishell.h"
#include "app/userinterface.h"
#include "download/downloadlist.h"
#include "download/downloadparse.h"
#include "run/converter.h"
#include "run/jobslot.h"
#include "run/overallprogress.h"
#include "settings/settings.h"
#include "workbench/workbench.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QThread>
#include <QVBoxLayout>

#include <utility>

TDownloadTab::TDownloadTab(TAppFrame &frame, TConverter &converter, TUiShell &shell,
                           QWidget *parent, TDownloadList *list, TDownloadRun *run)
    : QWidget(parent), FFrame(frame), FConverter(converter), FShell(shell) {
    setObjectName(QStringLiteral("DownloaderTab"));
    // The list comes first, because a run created here works on it by reference.
    FList = list ? list : new TDownloadList(this);
    FRun = run ? run : new TDownloadRun(*FList, this);
    const bool ownRun = run == nullptr;
    // The function reads the edits when it is called, so the list gets what is typed at that
    // moment. The edits exist only after CreateControls, so it must not be called before that.
    FList->SetCredentialsSource([this] { return TUserPass{UserEdit->text(), PassEdit->text()}; });
    CreateControls();
    // Created without a parent, so it is a window of its own and the destructor has to delete it;
    // the batch window is a child of the tab.
    VideoAddingForm = new TVideoAddingForm(nullptr);
    BatchAddForm = new TBatchAddForm(this);

    connect(FList, &TDownloadList::itemAdded, this, &TDownloadTab::RowAdded);
    connect(FList, &TDownloadList::itemRemoved, this, &TDownloadTab::RowRemoved);
    connect(FList, &TDownloadList::cleared, this, &TDownloadTab::RowsCleared);
    connect(FList, &TDownloadList::busyChanged, this, &TDownloadTab::AddingBusy);
    connect(FList, &TDownloadList::linkRefused, this,
            [this](const QString &link, const QString &reason) {
                // Refusals are gathered as "link (reason)" while the adding goes on;
                // ShowRefusedLinks reports them together when it has finished.
                FRefused << link + QStringLiteral(" (") + reason + QLatin1Char(')');
            });
    connect(FList, &TDownloadList::addingFinished, this, &TDownloadTab::ShowRefusedLinks);
    connect(FList, &TDownloadList::infoTextChanged, VideoAddingForm, &TVideoAddingForm::SetInfo);
    connect(VideoAddingForm, &TVideoAddingForm::abortClicked, FList, &TDownloadList::Abort);
    connect(BatchAddForm, &TBatchAddForm::linksChosen, this,
            [this](const QStringList &lines, bool single) {
                // The form's lines reach the list only here, after it has received the current
                // tools and settings.
                PrepareList();
                if (single)
                    FList->AddLinks(lines);
                else
                    FList->AddPlaylists(lines, true);
            });

    connect(FRun, &TDownloadRun::rowReport, this, [this](int row, const QString &text, int pct) {
        // A report whose row has no widget is dropped, but the total is still brought up to date.
        if (row >= 0 && row < FRows.size())
            FRows.at(row)->SetProgress(text, pct);
        UpdateOverall();
    });
    connect(FRun, &TDownloadRun::progressChanged, this, [this](int position, int maximum) {
        VideoDownloaderProgressLabel->setText(
            QStringLiteral("Progress: %1/%2").arg(position).arg(maximum));
        UpdateOverall();
    });
    connect(FRun, &TDownloadRun::estimateChanged, this, [this] { UpdateOverall(); });
    // The button follows the user's pause; the total bar says any pause.
    connect(FRun, &TDownloadRun::pausedChanged, this, [this] {
        PauseDownloadBtn->setText(FRun->Guard().IsPausedByUser() ? QStringLiteral("Resume")
                                                                 : QStringLiteral("Pause"));
        UpdateOverall();
    });
    // The controls are locked and unlocked by the run's own signals and not by the button clicks,
    // so they follow what the run does however it was started or ended.
    connect(FRun, &TDownloadRun::runStarted, this, [this] { LockDownloadControls(true); });
    connect(FRun, &TDownloadRun::runEnded, this, [this] { LockDownloadControls(false); });
    connect(FRun, &TDownloadRun::restoreFromTrayRequested, this,
            [this] { FShell.RestoreFromTray(); });
    // The workbench's run saves the choices through the workbench already.
    if (ownRun)
        connect(FRun, &TDownloadRun::saveStateRequested, &FFrame,
                [this] { emit FFrame.saveMainChoicesRequested(); });
    // Queued, so the window closes from the event loop, after the code of the run that emitted the
    // signal has returned.
    connect(FRun, &TDownloadRun::closeApplicationRequested, FShell.Window(), &QWidget::close,
            Qt::QueuedConnection);
    // The saved choice arrives with the first showing.
    FShell.WhenFirstShown(
        this, [this] { ConvertDownloadedBtn->setChecked(FConverter.Choices().ConvertDownloaded); });
    // Closing the program stops the adding and every download slot.
    connect(&FFrame, &TAppFrame::stopOtherProcessesRequested, this, [this] {
        FList->Abort();
        FRun->StopRun();
    });
}

TDownloadTab::~TDownloadTab() {
    delete VideoAddingForm;
}

TDownloadTools TDownloadTab::Tools() const {
    return TWorkbench::DownloadTools(FFrame);
}

TDownloadRunSettings TDownloadTab::RunSettings() const {
    // Starts from the common settings and then replaces the fields that have a control on this
    // page, so the values on screen win.
    TDownloadRunSettings r = TWorkbench::DownloadRunSettings(FFrame, FConverter);
    // The tab's own choices.
    r.Pass = TUserPass{UserEdit->text(), PassEdit->text()};
    r.Convert = ConvertDownloadedBtn->isChecked();
    r.PostEncode = PostEncodeList2->currentIndex();
    return r;
}

// Builds the page from top to bottom: the link row, the hidden password panel, the scrolling rows
// and the run controls. The object names are more than labels: the skin's style sheet finds the
// Download and Stop buttons by theirs. The buttons are connected at the end, once the widgets they
// act on exist.
void TDownloadTab::CreateControls() {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto *top = new QHBoxLayout;
    AddLinkBtn = new QPushButton(QStringLiteral("Add Link"), this);
    AddLinkBtn->setObjectName(QStringLiteral("AddLinkBtn"));
    AddLinkMenu = new QMenu(AddLinkBtn);
    AddLinkMenu->setObjectName(QStringLiteral("AddLinkMenu"));
    AddLinkMenu->addAction(QStringLiteral("Add a link"), this, &TDownloadTab::AddLinkMenuClick);
    AddLinkMenu->addAction(QStringLiteral("Add links in batch"), this,
                           [this] { BatchAddForm->ShowFor(TBatchAddForm::singlelink); });
    AddLinkMenu->addAction(QStringLiteral("Add playlist/user"), this,
                           &TDownloadTab::AddPlaylistMenuClick);
    AddLinkMenu->addAction(QStringLiteral("Add playlists/users in batch"), this,
                           [this] { BatchAddForm->ShowFor(TBatchAddForm::playlist); });
    connect(AddLinkBtn, &QPushButton::clicked, this, [this] {
        // The point (0, height) is the button's lower left corner, so the menu opens right below
        // it.
        AddLinkMenu->popup(AddLinkBtn->mapToGlobal(QPoint(0, AddLinkBtn->height())));
    });
    LinkEdit = new QLineEdit(this);
    LinkEdit->setObjectName(QStringLiteral("LinkEdit"));
    LinkEdit->setPlaceholderText(QStringLiteral("Copy&paste your link here and hit Enter"));
    LinkTypeList = new QComboBox(this);
    LinkTypeList->setObjectName(QStringLiteral("LinkTypeList"));
    LinkTypeList->addItems({QStringLiteral("Single video/audio"), QStringLiteral("Playlist/User")});
    AddSingleLinkBtn = new QPushButton(QStringLiteral("Add"), this);
    AddSingleLinkBtn->setObjectName(QStringLiteral("AddSingleLinkBtn"));
    ClearLinksBtn = new QPushButton(QStringLiteral("Clear All"), this);
    ClearLinksBtn->setObjectName(QStringLiteral("ClearLinksBtn"));
    PassBtn = new QPushButton(QStringLiteral("Password"), this);
    PassBtn->setObjectName(QStringLiteral("PassBtn"));
    PassBtn->setCheckable(true);
    DownloadSettingsBtn = new QPushButton(QStringLiteral("Settings"), this);
    DownloadSettingsBtn->setObjectName(QStringLiteral("DownloadSettingsBtn"));
    top->addWidget(AddLinkBtn);
    top->addWidget(LinkEdit, 1);
    top->addWidget(LinkTypeList);
    top->addWidget(AddSingleLinkBtn);
    top->addWidget(ClearLinksBtn);
    top->addWidget(PassBtn);
    top->addWidget(DownloadSettingsBtn);
    layout->addLayout(top);

    PassPnl = new QWidget(this);
    PassPnl->setObjectName(QStringLiteral("PassPnl"));
    auto *pass = new QHBoxLayout(PassPnl);
    pass->setContentsMargins(0, 0, 0, 0);
    UserEdit = new QLineEdit(PassPnl);
    UserEdit->setObjectName(QStringLiteral("UserEdit"));
    PassEdit = new QLineEdit(PassPnl);
    PassEdit->setObjectName(QStringLiteral("PassEdit"));
    PassEdit->setEchoMode(QLineEdit::Password);
    pass->addWidget(new QLabel(QStringLiteral("User name:"), PassPnl));
    pass->addWidget(UserEdit);
    pass->addWidget(new QLabel(QStringLiteral("Password:"), PassPnl));
    pass->addWidget(PassEdit);
    pass->addWidget(new QLabel(
        QStringLiteral("User name and password aren't saved for security reasons."), PassPnl));
    // Matches the unchecked Password button. The button's toggled signal drives the panel but
    // comes only on a change, so the first state has to be set by hand.
    PassPnl->hide();
    layout->addWidget(PassPnl);

    VideoDownloaderList = new QScrollArea(this);
    VideoDownloaderList->setObjectName(QStringLiteral("VideoDownloaderList"));
    // Lets the host widget take the width of the view, so the rows fill it.
    VideoDownloaderList->setWidgetResizable(true);
    FRowsHost = new QWidget(VideoDownloaderList);
    FRowsLayout = new QVBoxLayout(FRowsHost);
    FRowsLayout->setContentsMargins(0, 0, 0, 0);
    FRowsLayout->setSpacing(0);
    // The stretch takes up the free space below the rows and keeps them at the top. It must stay
    // the last item; RowAdded inserts in front of it.
    FRowsLayout->addStretch(1);
    VideoDownloaderList->setWidget(FRowsHost);
    // About three single steps move the list by one row.
    VideoDownloaderList->verticalScrollBar()->setSingleStep(TDownloadUIItem::RowHeight / 3);
    layout->addWidget(VideoDownloaderList, 1);

    auto *bottom = new QHBoxLayout;
    VideoDownloaderProgressLabel = new QLabel(QStringLiteral("Progress: 0/0"), this);
    VideoDownloaderProgressLabel->setObjectName(QStringLiteral("VideoDownloaderProgressLabel"));
    TotalBar = new QProgressBar(this);
    TotalBar->setObjectName(QStringLiteral("TotalBar"));
    TotalBar->setRange(0, 1000); // thousandths of the run
    TotalBar->setValue(0);
    ConvertDownloadedBtn = new QCheckBox(QStringLiteral("Convert downloaded videos"), this);
    ConvertDownloadedBtn->setObjectName(QStringLiteral("ConvertDownloadedBtn"));
    // Set before the connection below is made, so filling in the initial state does not write back
    // to the choices.
    ConvertDownloadedBtn->setChecked(FConverter.Choices().ConvertDownloaded);
    connect(ConvertDownloadedBtn, &QCheckBox::toggled, this,
            [this](bool on) { FConverter.Choices().ConvertDownloaded = on; });
    PostEncodeList2 = new QComboBox(this);
    PostEncodeList2->setObjectName(QStringLiteral("PostEncodeList2"));
    PostEncodeList2->addItems(TSettings::PostEncodeItems());
    StartDownloadBtn = new QPushButton(QStringLiteral("Download"), this);
    StartDownloadBtn->setObjectName(QStringLiteral("StartDownloadBtn"));
    StopDownloadBtn = new QPushButton(QStringLiteral("Stop"), this);
    StopDownloadBtn->setObjectName(QStringLiteral("StopDownloadBtn"));
    // Stop and Pause make sense only during a run; LockDownloadControls switches them on and off.
    StopDownloadBtn->setEnabled(false);
    PauseDownloadBtn = new QPushButton(QStringLiteral("Pause"), this);
    PauseDownloadBtn->setObjectName(QStringLiteral("PauseDownloadBtn"));
    PauseDownloadBtn->setToolTip(QStringLiteral("Pause downloading, or continue it"));
    PauseDownloadBtn->setEnabled(false);
    bottom->addWidget(VideoDownloaderProgressLabel);
    bottom->addWidget(TotalBar, 1);
    bottom->addWidget(ConvertDownloadedBtn);
    PostEncodeLabel = new QLabel(QStringLiteral("Post-encode action:"), this);
    PostEncodeLabel->setObjectName(QStringLiteral("PostEncodeLabel"));
    PostEncodeLabel->setBuddy(PostEncodeList2);
    bottom->addWidget(PostEncodeLabel);
    bottom->addWidget(PostEncodeList2);
    bottom->addWidget(StartDownloadBtn);
    bottom->addWidget(PauseDownloadBtn);
    bottom->addWidget(StopDownloadBtn);
    layout->addLayout(bottom);

    connect(LinkEdit, &QLineEdit::returnPressed, this, &TDownloadTab::AddSingleLinkBtnClick);
    connect(AddSingleLinkBtn, &QPushButton::clicked, this, &TDownloadTab::AddSingleLinkBtnClick);
    connect(ClearLinksBtn, &QPushButton::clicked, this, &TDownloadTab::ClearLinksBtnClick);
    connect(PassBtn, &QPushButton::toggled, PassPnl, &QWidget::setVisible);
    connect(StartDownloadBtn, &QPushButton::clicked, this, &TDownloadTab::StartDownloadBtnClick);
    connect(StopDownloadBtn, &QPushButton::clicked, this, &TDownloadTab::StopDownloadBtnClick);
    connect(PauseDownloadBtn, &QPushButton::clicked, this, &TDownloadTab::PauseDownloadBtnClick);
}

// Called before links or playlists are given to the list, in each of the four ways to add them.
// Reading tools and settings anew each time lets a change made in the settings count for the next
// link, without the list having to watch for it.
void TDownloadTab::PrepareList() {
    FList->SetTools(Tools());
    FList->SetSettings(TWorkbench::DownloadListSettings());
}

// The adding is done in the handler, because the prompt may return before the user has answered. A
// cancelled prompt or one with only spaces adds nothing.
void TDownloadTab::AddLinkMenuClick() {
    // The link is kept as given: a secure link stays secure.
    Services::ui().askText(this, QStringLiteral("Enter URL"), QStringLiteral("Enter URL:"),
                           QString(), [this](const QString &text, bool ok) {
                               const QString link = text.trimmed();
                               if (!ok || link.isEmpty())
                                   return;
                               PrepareList();
                               FList->AddLink(link);
                           });
}

void TDownloadTab::AddPlaylistMenuClick() {
    Services::ui().askText(this, QStringLiteral("Playlist"), QStringLiteral("Enter the URL:"),
                           QString(), [this](const QString &page, bool ok) {
                               if (!ok || page.isEmpty())
                                   return;
                               PrepareList();
                               FList->AddPlaylists({page}, false);
                           });
}

// Serves both the Enter key in the box and the Add button.
void TDownloadTab::AddSingleLinkBtnClick() {
    const QString link = LinkEdit->text().trimmed();
    if (link.isEmpty())
        return;
    PrepareList();
    // Index 1 is "Playlist/User", by the order in which CreateControls fills the box.
    if (LinkTypeList->currentIndex() == 1)
        FList->AddLinkBoxPlaylist(link);
    else
        FList->AddLink(link);
}

void TDownloadTab::ClearLinksBtnClick() {
    // The row widgets are not touched here; they go when the list emits cleared.
    FList->Clear();
    // During a run the total belongs to the run, which goes on reporting into it.
    if (!FRun->IsRunning())
        ResetTotal();
}

void TDownloadTab::ResetTotal() {
    TotalBar->setValue(0);
    // UpdateOverall replaces the format with fixed text, so the bar's own percent display has to
    // be put back.
    TotalBar->setFormat(QStringLiteral("%p%"));
    VideoDownloaderProgressLabel->setText(QStringLiteral("Progress: 0/0"));
}

void TDownloadTab::RowAdded(int index) {
    auto *row = new TDownloadUIItem(FList->Item(index), index, FRowsHost);
    // The row only asks for its removal. The list removes the item and emits itemRemoved, and
    // RowRemoved then takes the widget away, so list and rows stay in step.
    connect(row, &TDownloadUIItem::removeClicked, this, [this](int i) { FList->Remove(i); });
    connect(row, &TDownloadUIItem::formatChanged, FList, &TDownloadList::SetFormatIndex);
    connect(row, &TDownloadUIItem::subtitleChanged, FList, &TDownloadList::SetSubIndex);
    // Using the number of rows as the layout position keeps the stretch last.
    FRowsLayout->insertWidget(int(FRows.size()), row);
    FRows.append(row);
}

void TDownloadTab::RowRemoved(int index) {
    if (index < 0 || index >= FRows.size())
        return;
    TDownloadUIItem *row = FRows.takeAt(index);
    // The removal can start from this row's own signal, so deleting it at once would destroy the
    // sender while its code is still running. deleteLater waits for the event loop, and hide()
    // makes the row vanish meanwhile.
    row->hide();
    row->deleteLater();
    // The rows behind the gap move up by one: with five rows, removing index 1 turns 2, 3 and 4
    // into 1, 2 and 3. With an old index a row's signals would change the wrong item.
    for (int i = index; i < FRows.size(); ++i)
        FRows.at(i)->SetIndex(i);
}

// Hides the rows and leaves their deletion to the event loop, as RowRemoved does. FRows is emptied
// right away, so a late report of the run finds no row to write to.
void TDownloadTab::RowsCleared() {
    for (TDownloadUIItem *row : FRows) {
        row->hide();
        row->deleteLater();
    }
    FRows.clear();
}

// Called when the list starts and stops looking up links. The main menu is closed meanwhile, and
// the small adding window shows the list's messages and offers to abort.
void TDownloadTab::AddingBusy(bool busy) {
    FShell.SetMainMenuEnabled(!busy);
    VideoAddingForm->SetBusy(busy);
    if (busy) {
        // A first text for the window, until the list sends its own through infoTextChanged.
        VideoAddingForm->SetInfo(QStringLiteral("Please wait..."));
        VideoAddingForm->show();
        VideoAddingForm->raise();
    } else {
        VideoAddingForm->hide();
        FRowsHost->update();
    }
}

// Gives the progress of the whole run in thousandths, the scale of TotalBar. UpdateOverall divides
// it by ten for the texts.
int TDownloadTab::OverallPerMille() const {
    // Finished and skipped jobs count whole; each running download by its own line.
    QList<int> running;
    for (int i = 0; i < TDownloadRun::SlotCount; ++i) {
        // Idle slots are left out, so a percentage remaining from an earlier download does not
        // count.
        const TJobSlot *slot = FRun->Slot(i);
        if (slot->IsRunning())
            running << slot->Percent();
    }
    // Skipped jobs are added to both the done count and the total. With 3 finished, 2 skipped and
    // 10 commands, the call gets 5 done out of 12, plus the percentages of the running ones.
    const int skipped = FRun->SkippedCount();
    return OverallProgress::PerMille(FRun->FinishedCount() + skipped, running,
                                     FRun->TotalCommandCount() + skipped);
}

void TDownloadTab::UpdateOverall() {
    // Signals may still come in when no run is active; without this check they would write over
    // the total and the caption that were reset at its end.
    if (!FRun->IsRunning())
        return;
    const int perMille = OverallPerMille();
    TotalBar->setValue(perMille);
    // The bar's text, the caption and the tray text carry the whole queue's time left.
    const QString estimate = FRun->EstimateText();
    // Whole percents by integer division: 456 thousandths give "45%", while the bar itself stands
    // at 456 of 1000.
    const QString percent = QString::number(perMille / 10) + QLatin1Char('%');
    // Gives text such as "Paused: 45% - " followed by the estimate. The percent sign stays as it
    // is, since QProgressBar replaces only %p, %v and %m.
    TotalBar->setFormat((FRun->IsPaused() ? QStringLiteral("Paused: ") : QString()) + percent +
                        QStringLiteral(" - ") + estimate);
    FShell.SetCaption(
        OverallProgress::Caption(perMille / 10, FFrame.Title(), FRun->TimeLeftText()));
    FShell.SetTrayToolTip(percent + QStringLiteral(", ") + estimate);
}

void TDownloadTab::ShowRefusedLinks() {
    // The links this adding could not take, in one message where the user looks.
    const QStringList refused = std::exchange(FRefused, {});
    if (refused.isEmpty())
        return;
    // Keeps the message to a readable height. With 25 refused links it lists 20 and ends with "...
    // and 5 more"; with exactly 20 there is no such last line.
    constexpr int shown = 20;
    QString text = refused.size() == 1
                       ? QStringLiteral("This link was not added:\n")
                       : QStringLiteral("%1 links were not added:\n").arg(refused.size());
    text += refused.mid(0, shown).join(QLatin1Char('\n'));
    if (refused.size() > shown)
        text += QStringLiteral("\n... and %1 more (see the log).").arg(refused.size() - shown);
    Services::ui().showMessage(QStringLiteral("Error"), text, TMsgKind::Error);
}

void TDownloadTab::StartDownloadBtnClick() {
    // The settings are read from the controls at the click and handed over as a copy. The controls
    // are not locked here: that happens when the run emits runStarted.
    FRun->Start(RunSettings());
}

void TDownloadTab::StopDownloadBtnClick() {
    // Only passes the click on; the controls open again when the run emits runEnded.
    FRun->StopBtnClick();
}

void TDownloadTab::PauseDownloadBtnClick() {
    // A pause for space goes by itself; the button is the user's own pause.
    if (FRun->Guard().IsPausedByUser())
        FRun->Resume();
    else
        FRun->Pause();
}

// Switches the page between its two states, editing (false) and running (true). Both directions go
// through the same lines, so a control added to the list below is locked and released alike.
void TDownloadTab::LockDownloadControls(bool locked) {
    for (QWidget *w : std::initializer_list<QWidget *>{
             StartDownloadBtn, AddLinkBtn, ClearLinksBtn, DownloadSettingsBtn, ConvertDownloadedBtn,
             PassBtn, LinkEdit, LinkTypeList, AddSingleLinkBtn})
        w->setEnabled(!locked);
    if (locked) {
        // Panel and button are reset together, so after the run the panel is closed and the button
        // is up. The typed name and password stay in their edits.
        PassPnl->hide();
        PassBtn->setChecked(false);
    }
    for (TDownloadUIItem *row : FRows) {
        if (locked)
            row->Disable();
        else
            row->Enable();
    }
    // The opposite of the controls above: these two work only while the run lasts.
    StopDownloadBtn->setEnabled(locked);
    PauseDownloadBtn->setEnabled(locked);
    // Set in both directions, so a "Resume" left from a run that ended while paused does not
    // remain.
    PauseDownloadBtn->setText(QStringLiteral("Pause"));
    FShell.SetMainMenuEnabled(!locked);
    if (!locked) {
        // Nothing of the run stays on screen: the rows, the total and the caption.
        for (TDownloadUIItem *row : FRows)
            row->ResetProgressLabel();
        ResetTotal();
        FShell.SetCaption(FFrame.Title());
        FShell.SetTrayToolTip(FFrame.Title());
    }
    // Sent last, so receivers find the page already in its new state.
    emit lockChanged(locked);
}
