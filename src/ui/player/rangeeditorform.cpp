/*
 * Lets the user trim a media item: plays it, edits a start and end time, and writes them back to
 * the list item on request. OpenFor loads the item's values and FormShow builds FRange, the
 * working range that the bars, buttons and time fields all edit. After an accepted edit ShowRange
 * copies FRange into StartValue, EndValue and the widgets, so those follow the range and do not
 * drive it. The item itself changes only in SaveBtnClick. Playback runs beside this, with
 * PositionTimer polling the player, and closeEvent stops it, asks about unsaved values and enables
 * the main window again.
 */
#include "rangeeditorform.h"

#include "app/services.h"
#include "app/userinterface.h"
#include "clickbar.h"
#include "logs/logs.h"
#include "media/medialist.h"
#include "media/timetext.h"
#include "player/player.h"
#include "player/playersetup.h"
#include "player/rangeedit.h"
#include "playercontrols.h"
#include "videopanel.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QLineEdit *TimeEdit(QWidget *parent, const char *name) {
    auto *e = new QLineEdit(QStringLiteral("00:00:00"), parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setFixedWidth(80);
    e->setToolTip(QStringLiteral("Type a time (hh:mm:ss) and press Enter"));
    return e;
}
} // namespace

// The controls are created before the player because Follow needs both the panel and the player.
// Nothing is loaded or played until OpenFor is called.
TRangeEditorForm::TRangeEditorForm(const TPlayerContext &context, QWidget *parent)
    : QWidget(parent, Qt::Dialog), FContext(context) {
    setObjectName(QStringLiteral("RangeEditorForm"));
    setWindowTitle(QStringLiteral("Trim"));
    CreateControls();
    resize(659, 414);
    Player = PlayerControls::NewPlayer(FContext, this);
    PositionTimer.setInterval(500);
    connect(&PositionTimer, &QTimer::timeout, this, &TRangeEditorForm::PositionTimerTimer);
    DisplayPanel->Follow(Player);
    // Updates the button picture as soon as the status changes, without waiting for the next
    // half-second tick of PositionTimer.
    connect(Player, &TPlayer::statusChanged, this,
            [this](TPlayerStatus s) { ShowPlayPicture(s == psPlaying); });
}

// Defined where TRangeEdit is a complete type, which deleting it through a std::unique_ptr
// requires.
TRangeEditorForm::~TRangeEditorForm() = default;

void TRangeEditorForm::CreateControls() {
    DisplayPanel = new TVideoPanel(this);
    PositionBar = new TClickBar(QStringLiteral("PositionBar"), this);
    PositionBar->setToolTip(QStringLiteral("Position of preview"));
    PositionEdit = PlayerControls::PositionEdit(this, QStringLiteral("Position of preview"));
    StartBar = new TClickBar(QStringLiteral("StartBar"), this);
    StartBar->setToolTip(QStringLiteral("Start time"));
    StartEdit = TimeEdit(this, "StartEdit");
    EndBar = new TClickBar(QStringLiteral("EndBar"), this);
    EndBar->setToolTip(QStringLiteral("End time"));
    EndEdit = TimeEdit(this, "EndEdit");

    PlayBtn = PlayerControls::Button(this, "PlayBtn", QStringLiteral("Start preview"),
                                     QStyle::SP_MediaPlay);
    StepSecondBackBtn =
        PlayerControls::Button(this, "StepSecondBackBtn", QStringLiteral("-10 sec backwards"),
                               QStyle::SP_MediaSeekBackward);
    StepSecondForwardBtn =
        PlayerControls::Button(this, "StepSecondForwardBtn", QStringLiteral("+10 sec forwards"),
                               QStyle::SP_MediaSeekForward);
    StartBtn =
        PlayerControls::Button(this, "StartBtn", QStringLiteral("Set this position as start"),
                               QStyle::SP_ArrowLeft, QStringLiteral("["));
    EndBtn = PlayerControls::Button(this, "EndBtn", QStringLiteral("Set this position as end"),
                                    QStyle::SP_ArrowRight, QStringLiteral("]"));
    StartBackBtn = PlayerControls::Button(this, "StartBackBtn", QStringLiteral("-1 sec"),
                                          QStyle::SP_ArrowLeft, QStringLiteral("-1"));
    StartForwardBtn = PlayerControls::Button(this, "StartForwardBtn", QStringLiteral("+1 sec"),
                                             QStyle::SP_ArrowRight, QStringLiteral("+1"));
    EndBackBtn = PlayerControls::Button(this, "EndBackBtn", QStringLiteral("-1 sec"),
                                        QStyle::SP_ArrowLeft, QStringLiteral("-1"));
    EndForwardBtn = PlayerControls::Button(this, "EndForwardBtn", QStringLiteral("+1 sec"),
                                           QStyle::SP_ArrowRight, QStringLiteral("+1"));
    ClearBtn = new QPushButton(QStringLiteral("Reset Changes"), this);
    ClearBtn->setObjectName(QStringLiteral("ClearBtn"));
    ClearBtn->setToolTip(QStringLiteral("Reset values"));
    SaveBtn = new QPushButton(QStringLiteral("Save Changes"), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    SaveBtn->setToolTip(QStringLiteral("Save values"));
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setTextFormat(Qt::PlainText);
    StatusLabel->setWordWrap(true);
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    VolumeBar = PlayerControls::VolumeBar(this, 90);
    // The starting level, which PlayBtnClick hands to the player from the bar each time playback
    // starts.
    VolumeBar->setValue(20);
    VolumeDownBtn = PlayerControls::Button(this, "VolumeDownBtn", QStringLiteral("-1 volume"),
                                           QStyle::SP_ArrowDown, QStringLiteral("-"));
    VolumeUpBtn = PlayerControls::Button(this, "VolumeUpBtn", QStringLiteral("+1 volume"),
                                         QStyle::SP_ArrowUp, QStringLiteral("+"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Position:"), this), 0, 0);
    grid->addWidget(PositionBar, 0, 1);
    // Spans three columns, the width of the back button, time field and forward button in the two
    // rows below.
    grid->addWidget(PositionEdit, 0, 2, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Start:"), this), 1, 0);
    grid->addWidget(StartBar, 1, 1);
    grid->addWidget(StartBackBtn, 1, 2);
    grid->addWidget(StartEdit, 1, 3);
    grid->addWidget(StartForwardBtn, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("End:"), this), 2, 0);
    grid->addWidget(EndBar, 2, 1);
    grid->addWidget(EndBackBtn, 2, 2);
    grid->addWidget(EndEdit, 2, 3);
    grid->addWidget(EndForwardBtn, 2, 4);
    // The column with the bars takes all the extra width, so the three bars stay aligned and
    // equally long when the window grows.
    grid->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    buttons->addWidget(StepSecondBackBtn);
    buttons->addWidget(PlayBtn);
    buttons->addWidget(StepSecondForwardBtn);
    buttons->addSpacing(6);
    buttons->addWidget(StartBtn);
    buttons->addWidget(EndBtn);
    buttons->addSpacing(6);
    buttons->addWidget(VolumeDownBtn);
    buttons->addWidget(VolumeBar);
    buttons->addWidget(VolumeUpBtn);
    buttons->addStretch(1);
    buttons->addWidget(ClearBtn);
    buttons->addWidget(SaveBtn);
    buttons->addWidget(CloseBtn);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(DisplayPanel, 1);
    layout->addLayout(grid);
    layout->addWidget(StatusLabel);
    layout->addLayout(buttons);

    connect(PlayBtn, &QToolButton::clicked, this, &TRangeEditorForm::PlayBtnClick);
    connect(PositionBar, &TClickBar::clickedAt, this, &TRangeEditorForm::PositionBarClicked);
    connect(StartBar, &TClickBar::clickedAt, this, &TRangeEditorForm::StartBarClicked);
    connect(EndBar, &TClickBar::clickedAt, this, &TRangeEditorForm::EndBarClicked);
    connect(StartBtn, &QToolButton::clicked, this, &TRangeEditorForm::StartBtnClick);
    connect(EndBtn, &QToolButton::clicked, this, &TRangeEditorForm::EndBtnClick);
    connect(StartBackBtn, &QToolButton::clicked, this, &TRangeEditorForm::StartBackBtnClick);
    connect(StartForwardBtn, &QToolButton::clicked, this, &TRangeEditorForm::StartForwardBtnClick);
    connect(EndBackBtn, &QToolButton::clicked, this, &TRangeEditorForm::EndBackBtnClick);
    connect(EndForwardBtn, &QToolButton::clicked, this, &TRangeEditorForm::EndForwardBtnClick);
    connect(StepSecondBackBtn, &QToolButton::clicked, this,
            &TRangeEditorForm::StepSecondBackBtnClick);
    connect(StepSecondForwardBtn, &QToolButton::clicked, this,
            &TRangeEditorForm::StepSecondForwardBtnClick);
    connect(ClearBtn, &QPushButton::clicked, this, &TRangeEditorForm::ClearBtnClick);
    connect(SaveBtn, &QPushButton::clicked, this, &TRangeEditorForm::SaveBtnClick);
    // editingFinished comes on Enter and also when the field loses focus, so the handlers must
    // cope with text that nobody changed.
    connect(StartEdit, &QLineEdit::editingFinished, this, &TRangeEditorForm::StartEditDone);
    connect(EndEdit, &QLineEdit::editingFinished, this, &TRangeEditorForm::EndEditDone);
    // Goes through closeEvent like the window's own close button, so the question about unsaved
    // values is asked here too.
    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(VolumeBar, &TClickBar::clickedAt, this, &TRangeEditorForm::VolumeBarClicked);
    connect(VolumeDownBtn, &QToolButton::clicked, this, &TRangeEditorForm::VolumeDownBtnClick);
    connect(VolumeUpBtn, &QToolButton::clicked, this, &TRangeEditorForm::VolumeUpBtnClick);
}

// Guards the handlers that index the list with VideoIndex. It fails for a missing list, a negative
// index and an index at or past the count.
bool TRangeEditorForm::ItemValid() const {
    return FContext.List && VideoIndex >= 0 && VideoIndex < FContext.List->count();
}

// Without a SelectedRow callback the row is -1, which OpenFor refuses.
bool TRangeEditorForm::EditRangeBtnClick() {
    return OpenFor(FContext.SelectedRow ? FContext.SelectedRow() : -1);
}

// Loads row into the window and starts playing it. False means the row was out of range or its
// saved range was unusable; in both cases the main window has not been disabled by this call.
bool TRangeEditorForm::OpenFor(int row) {
    if (!FContext.List || row < 0 || row >= FContext.List->count())
        return false;
    if (isVisible())
        close();
    const TFileInfoItem &m = FContext.List->item(row);
    VideoName = m.FilePath;
    VideoIndex = row;
    SubtitleIndex = m.SubtitleIndex;
    StartValue = m.StartPosition;
    EndValue = m.EndPosition;
    // The full duration of the item is the scale for all three bars; FormShow copies this maximum
    // to the other two.
    PositionBar->setMaximum(m.ConstDuration);
    // The start must lie strictly before the end. An item with 0 for both, for example, is refused
    // with a message. The test comes before the main window is disabled, as otherwise the early
    // return would leave it locked.
    if (StartValue >= EndValue) {
        Services::ui().showMessage(QStringLiteral("Error"), QStringLiteral("Invalid range values!"),
                                   TMsgKind::Error);
        return false;
    }
    // Keeps the user from working in the main window during the edit. closeEvent is the
    // counterpart that enables it again.
    if (FContext.MainWindow)
        FContext.MainWindow->setEnabled(false);
    show();
    raise();
    activateWindow();
    FormShow();
    return true;
}

// Prepares the controls for the item OpenFor has just loaded, then starts playback. It relies on
// StartValue, EndValue and the maximum of PositionBar being set already.
void TRangeEditorForm::FormShow() {
    StartBar->setMaximum(PositionBar->maximum());
    EndBar->setMaximum(PositionBar->maximum());
    // A new object for each opening, so nothing of the previous item's range carries over.
    FRange = std::make_unique<TRangeEdit>(StartValue, EndValue, PositionBar->maximum());
    PositionBar->setValue(StartValue);
    ShowRange();
    PositionEdit->setText(IntegerToTime(PositionBar->value()) + QLatin1Char('/') +
                          IntegerToTime(PositionBar->maximum()));
    ConstStartValue = StartValue;
    ConstEndValue = EndValue;
    PlayBtnClick();
}

// Brings the form in line with FRange. Each handler that changes the range must call this
// afterwards, because SaveBtnClick and closeEvent read StartValue and EndValue and not FRange.
void TRangeEditorForm::ShowRange() {
    StartValue = FRange->Start();
    EndValue = FRange->End();
    // An earlier "Saved" or error message no longer applies once the range has changed.
    if (StatusLabel)
        StatusLabel->clear();
    StartBar->setValue(StartValue);
    EndBar->setValue(EndValue);
    StartEdit->setText(IntegerToTime(StartValue));
    EndEdit->setText(IntegerToTime(EndValue));
}

// The picture shows what a click will do: pause while playing, play otherwise.
void TRangeEditorForm::ShowPlayPicture(bool playing) {
    PlayBtn->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
}

// One button for start, pause and resume. A running player is only toggled; new options are built
// just when it is stopped, so a range saved during playback takes effect at the next start.
void TRangeEditorForm::PlayBtnClick() {
    if (Player->MplayerStatus() != psStopped) {
        Player->Pause();
        // The status is read again after the call, so the picture shows what the player really
        // did.
        ShowPlayPicture(Player->MplayerStatus() == psPlaying);
        return;
    }
    if (!ItemValid() || !FContext.Options)
        return;
    const TFileInfoItem &m = FContext.List->item(VideoIndex);
    TPlayerOptions o =
        MakePlayerOptions(m, VideoIndex, *FContext.Options, VolumeBar->value(), QString());
    // Switches cropping off in the local copy, leaving the item's own crop settings as they are.
    o.Crop = false;
    o.CropW = o.CropH = o.CropX = o.Cropy = QString();
    o.SubtitleOptions.UseSSAStyle = false;
    Player->Options = o; // the saved range (StartTime/EndTime), not the one being edited
    // The options and the display handle have to be in place before StartPlaying.
    Player->setDisplayHandle(DisplayPanel->DisplayHandle());
    Player->KeepMplayerOutput = true;
    Player->StartPlaying();
    PositionTimer.start();
    ShowPlayPicture(true);
}

// Copies the player's progress to the bar and the text every 500 ms. It never touches the range
// being edited.
void TRangeEditorForm::PositionTimerTimer() {
    switch (Player->MplayerStatus()) {
    case psPlaying:
    case psPaused:
        PositionBar->setValue(Player->MplayerProgress());
        PositionEdit->setText(IntegerToTime(PositionBar->value()) + QLatin1Char('/') +
                              IntegerToTime(PositionBar->maximum()));
        break;
    // Playback has ended, so the display goes back to zero and the timer stops itself.
    // PlayBtnClick starts it again.
    case psStopped:
        PositionBar->setValue(0);
        PositionEdit->setText(QStringLiteral("00:00:00/00:00:00"));
        PositionTimer.stop();
        break;
    case psFontCache:
        break;
    }
    ShowPlayPicture(Player->MplayerStatus() == psPlaying);
}

// Seeks to the clicked place. The timer is held meanwhile, so that a tick cannot put the old
// progress back on the bar during the seek. It is restarted even when the seek fails; if the
// player is stopped, the next tick ends it again.
void TRangeEditorForm::PositionBarClicked(int value) {
    PositionTimer.stop();
    // The bar moves only when the player accepted the seek, and a click on the current value does
    // nothing.
    if (value != PositionBar->value() && Player->Seek(value))
        PositionBar->setValue(value);
    PositionTimer.start();
}

// The start may not reach the end: with a range of 10 to 60, a click at 60 or beyond is ignored,
// while 59 is passed on to SetStartAt, which can still refuse it. A refused click changes nothing
// on screen.
void TRangeEditorForm::StartBarClicked(int value) {
    if (FRange && value < FRange->End() && FRange->SetStartAt(value))
        ShowRange();
}

// Mirror of StartBarClicked: with a start of 10, a click at 10 or before is ignored and 11 is
// passed on.
void TRangeEditorForm::EndBarClicked(int value) {
    if (FRange && value > FRange->Start() && FRange->SetEndAt(value))
        ShowRange();
}

// Takes the start from PositionBar, which lags behind the player by up to one timer interval,
// under the same rule as a click on StartBar.
void TRangeEditorForm::StartBtnClick() {
    if (FRange && PositionBar->value() < FRange->End() && FRange->SetStartAt(PositionBar->value()))
        ShowRange();
}

void TRangeEditorForm::EndBtnClick() {
    if (FRange && PositionBar->value() > FRange->Start() && FRange->SetEndAt(PositionBar->value()))
        ShowRange();
}

// The limits for the step buttons are left to TRangeEdit; a false result means no change, so there
// is nothing to redraw. The next three handlers work the same way.
void TRangeEditorForm::StartBackBtnClick() {
    if (FRange && FRange->StartBack())
        ShowRange();
}

void TRangeEditorForm::StartForwardBtnClick() {
    if (FRange && FRange->StartForward())
        ShowRange();
}

void TRangeEditorForm::EndBackBtnClick() {
    if (FRange && FRange->EndBack())
        ShowRange();
}

void TRangeEditorForm::EndForwardBtnClick() {
    if (FRange && FRange->EndForward())
        ShowRange();
}

void TRangeEditorForm::StepSecondBackBtnClick() {
    // Read before the seek, so the decision below does not depend on what seeking does to the
    // status.
    const bool wasPlaying = Player->MplayerStatus() == psPlaying;
    Player->SeekBack(1);
    if (wasPlaying)
        Player->Pause();
}

void TRangeEditorForm::StepSecondForwardBtnClick() {
    const bool wasPlaying = Player->MplayerStatus() == psPlaying;
    Player->SeekForward(1);
    if (wasPlaying)
        Player->Pause();
}

// Widens the range to the whole item, so one lasting 90 seconds gets 0 to 90. Only the form
// changes: the list item keeps its saved range until SaveBtnClick, and closing before that brings
// up the question.
void TRangeEditorForm::ClearBtnClick() {
    if (!ItemValid())
        return;
    const int duration = FContext.List->item(VideoIndex).ConstDuration;
    StartBar->setMaximum(duration);
    EndBar->setMaximum(duration);
    FRange = std::make_unique<TRangeEdit>(0, duration, duration);
    ShowRange();
}

// The one place that writes the range into the list item. It is also called from closeEvent when
// the user answers Yes. The window stays open after a click, and playback already running keeps
// its options.
void TRangeEditorForm::SaveBtnClick() {
    if (!ItemValid())
        return;
    // A time still being typed counts.
    if (StartEdit->hasFocus() || EndEdit->hasFocus()) {
        // Both handlers can be called whichever field has the focus, since a field whose text
        // matches the range returns at once.
        StartEditDone();
        EndEditDone();
    }
    TFileInfoItem &m = FContext.List->item(VideoIndex);
    m.StartPosition = StartValue;
    m.EndPosition = EndValue;
    // Shows the length too: 00:00:10 to 00:01:10 is followed by 00:01:00.
    StatusLabel->setText(QStringLiteral("Saved: ") + IntegerToTime(StartValue) +
                         QStringLiteral(" to ") + IntegerToTime(EndValue) + QStringLiteral(" (") +
                         IntegerToTime(EndValue - StartValue) + QStringLiteral(")."));
}

// Applies a typed start time. Text equal to the current start is skipped, so merely leaving the
// field does not clear the status message through ShowRange.
void TRangeEditorForm::StartEditDone() {
    if (!FRange || StartEdit->text() == IntegerToTime(FRange->Start()))
        return;
    QString error;
    if (FRange->TypeStart(StartEdit->text(), &error)) {
        ShowRange();
        return;
    }
    // The message quotes the rejected text, so it must be built before the field is put back to
    // the valid time. ShowRange is not called here because it would clear the message.
    StatusLabel->setText(QStringLiteral("\"") + StartEdit->text() + QStringLiteral("\": ") + error);
    StartEdit->setText(IntegerToTime(FRange->Start()));
}

// Works like StartEditDone, with the end of the range.
void TRangeEditorForm::EndEditDone() {
    if (!FRange || EndEdit->text() == IntegerToTime(FRange->End()))
        return;
    QString error;
    if (FRange->TypeEnd(EndEdit->text(), &error)) {
        ShowRange();
        return;
    }
    StatusLabel->setText(QStringLiteral("\"") + EndEdit->text() + QStringLiteral("\": ") + error);
    EndEdit->setText(IntegerToTime(FRange->End()));
}

// The bar follows only when the player accepted the level, so it does not show a volume that was
// refused.
void TRangeEditorForm::VolumeBarClicked(int level) {
    if (level != VolumeBar->value() && Player->SetVolume(level))
        VolumeBar->setValue(level);
}

void TRangeEditorForm::VolumeDownBtnClick() {
    // The limit is tested first, so at 0 no command goes to the player. VolumeUpBtnClick does the
    // same at the bar's maximum.
    if (VolumeBar->value() > 0 && Player->VolumeDown())
        VolumeBar->setValue(VolumeBar->value() - 1);
}

void TRangeEditorForm::VolumeUpBtnClick() {
    if (VolumeBar->value() < VolumeBar->maximum() && Player->VolumeUp())
        VolumeBar->setValue(VolumeBar->value() + 1);
}

// May run twice for one closing. With unsaved values the first pass ignores the event and asks;
// once answered, the second pass skips the question and does the rest. Stopping the player and the
// timer is therefore done on both passes.
void TRangeEditorForm::closeEvent(QCloseEvent *event) {
    Player->Stop();
    PositionTimer.stop();
    if (ItemValid()) {
        TFileInfoItem &m = FContext.List->item(VideoIndex);
        // The window stays open until the answer comes; then it closes.
        if (!FCloseAnswered && (m.EndPosition != EndValue || m.StartPosition != StartValue)) {
            // The answer arrives in a callback, so this event has to be refused now and the window
            // closed again later.
            event->ignore();
            Services::ui().ask(this, QStringLiteral("Confirm"),
                               QStringLiteral("Values changed. Would you like to save them?"),
                               TButtons::YesNo, TMsgKind::Question, [this](TAnswer answer) {
                                   if (answer == TAnswer::Yes)
                                       SaveBtnClick();
                                   // Runs for either answer, after any saving. FCloseAnswered is
                                   // what lets the next pass get by the question, even when the
                                   // values still differ after a No.
                                   PlayerControls::CloseAfterAnswer(this, FCloseAnswered);
                               });
            return;
        }
        FContext.List->setDurationText(VideoIndex, IntegerToTime(EndValue - StartValue));
    }
    // Reached only when the close really goes ahead, so the main window stays disabled while the
    // question is open.
    if (FContext.MainWindow)
        FContext.MainWindow->setEnabled(true);
    // Collected after Stop and then cleared, so the same text is not added to the log again at the
    // next closing.
    Services::logs().MPlayerLogList << Player->MplayerConsoleOutput();
    Player->ClearConsoleOutput();
    event->accept();
    emit closed();
}
