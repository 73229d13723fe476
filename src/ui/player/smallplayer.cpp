/*
 * Drives one player from a column of widgets: the buttons and bars call slots that command
 * MainPlayer, and the player's signals and a half-second timer bring its state back to the
 * widgets. Play builds the options from the selected list item, hands the panel's window to the
 * player, starts it and then starts the timer. Stop is the common way out, used also before the
 * selected item leaves for another window and when the playing item is about to leave the list.
 * FItem ties the playback to that item by address, and the volume is read from the ini file at
 * construction and written back by SaveVolume.
 */
#include "smallplayer.h"

#include "app/services.h"
#include "app/userinterface.h"
#include "clickbar.h"
#include "logs/logs.h"
#include "media/medialist.h"
#include "media/timetext.h"
#include "player/player.h"
#include "player/playersetup.h"
#include "playercontrols.h"
#include "settings/inifile.h"
#include "videopanel.h"

#include <QAbstractItemModel>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The parent owns the button through Qt's object tree, so nobody has to delete it. The object name
// given here matches the member name, which keeps the widget findable by name.
QToolButton *Button(QWidget *parent, const char *name, const QString &hint,
                    QStyle::StandardPixmap icon) {
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setAutoRaise(true);
    return b;
}
} // namespace

TSmallPlayer::TSmallPlayer(const TPlayerContext &context, QWidget *parent)
    : QWidget(parent), FContext(context) {
    setObjectName(QStringLiteral("SmallPlayer"));
    sPanelPlayer = new TVideoPanel(this);
    sPanelPlayer->setObjectName(QStringLiteral("sPanelPlayer"));
    sPanelPlayer->setMinimumSize(200, 150);
    PositionBar = new TClickBar(QStringLiteral("PositionBar"), this);
    PositionBar->setToolTip(QStringLiteral("Position"));
    PlayBtn = Button(this, "PlayBtn", QStringLiteral("Play"), QStyle::SP_MediaPlay);
    PlayStopBtn = Button(this, "PlayStopBtn", QStringLiteral("Stop"), QStyle::SP_MediaStop);
    VolumeDownBtn = Button(this, "VolumeDownBtn", QStringLiteral("Volume"), QStyle::SP_MediaVolume);
    VolumeBar = new TClickBar(QStringLiteral("VolumeBar"), this);
    VolumeBar->setRange(0, 100);
    VolumeBar->setToolTip(QStringLiteral("Volume Level"));
    FullscreenBtn = Button(this, "FullscreenBtn", QStringLiteral("Go fullscreen"),
                           QStyle::SP_TitleBarMaxButton);
    CutBtn = new QPushButton(QStringLiteral("Clip this item"), this);
    CutBtn->setObjectName(QStringLiteral("CutBtn"));
    CutBtn->setToolTip(QStringLiteral("Clip this item"));
    AddEffectsBtn = new QPushButton(QStringLiteral("Add effects"), this);
    AddEffectsBtn->setObjectName(QStringLiteral("AddEffectsBtn"));
    AddEffectsBtn->setToolTip(QStringLiteral("Add effects"));

    NoticeLabel =
        new QLabel(QStringLiteral("MPlayer is creating font chache please wait..."), this);
    NoticeLabel->setObjectName(QStringLiteral("NoticeLabel"));
    NoticeLabel->setWordWrap(true);
    NoticeLabel->hide();

    auto *transport = new QHBoxLayout;
    transport->setSpacing(2);
    transport->addWidget(PlayBtn);
    transport->addWidget(PlayStopBtn);
    transport->addWidget(VolumeDownBtn);
    transport->addWidget(VolumeBar, 1);
    transport->addWidget(FullscreenBtn);
    auto *tools = new QHBoxLayout;
    tools->addWidget(CutBtn);
    tools->addWidget(AddEffectsBtn);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sPanelPlayer, 1);
    layout->addWidget(NoticeLabel);
    layout->addWidget(PositionBar);
    layout->addLayout(transport);
    layout->addLayout(tools);

    const TIniFile ini(FContext.InfoDatPath);
    // A missing entry gives 20, and a value outside the bar's range is clamped: 150 becomes 100,
    // -5 becomes 0.
    VolumeBar->setValue(
        qBound(0, ini.ReadInteger(QStringLiteral("Options"), QStringLiteral("Player"), 20), 100));
    // A saved volume of 0 starts muted. The level to return to is then 20, because restoring 0
    // would leave the mute switch without effect.
    VolumeBeforeMute = VolumeBar->value() > 0 ? VolumeBar->value() : 20;
    ShowVolumeIcon(VolumeBar->value());

    MainPlayer = PlayerControls::NewPlayer(FContext, this);
    // Only the interval is set here; the timer starts with a playback or a click on the position
    // bar.
    PositionTimerPlayer.setInterval(500);
    connect(&PositionTimerPlayer, &QTimer::timeout, this, &TSmallPlayer::PositionTimerPlayerTimer);
    connect(MainPlayer, &TPlayer::stopped, this, &TSmallPlayer::KeepOutput);
    sPanelPlayer->Follow(MainPlayer);
    // The play button shows what it does next: pause while playing, play otherwise.
    connect(MainPlayer, &TPlayer::statusChanged, this, &TSmallPlayer::ShowPlayPicture);
    if (FContext.List) {
        // Removing the item being played stops it (rows move, the item stays itself).
        connect(FContext.List, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex &, int first, int last) {
                    // PlayStopBtnClick sets FItem to null, and the condition on FItem then ends
                    // the loop. The signal comes before the removal, so the rows first to last can
                    // still be read and compared by address.
                    for (int row = first; row <= last && FItem; ++row)
                        if (&FContext.List->item(row) == FItem)
                            PlayStopBtnClick();
                });
        // A reset drops the whole contents, so no row has to be compared: whatever is playing
        // stops while its item still exists.
        connect(FContext.List, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            if (FItem)
                PlayStopBtnClick();
        });
    }

    connect(PlayBtn, &QToolButton::clicked, this, &TSmallPlayer::PlayBtnClick);
    connect(PlayStopBtn, &QToolButton::clicked, this, &TSmallPlayer::PlayStopBtnClick);
    connect(VolumeDownBtn, &QToolButton::clicked, this, &TSmallPlayer::VolumeDownBtnClick);
    connect(VolumeBar, &TClickBar::clickedAt, this, &TSmallPlayer::VolumeBarClicked);
    connect(PositionBar, &TClickBar::clickedAt, this, &TSmallPlayer::PositionBarClicked);
    // The hovered value is shown as a time only during a playback, because the bar's maximum is
    // set from an item's duration when Play starts.
    connect(PositionBar, &TClickBar::hoveredAt, this, [this](int value) {
        PositionBar->setToolTip(MainPlayer->MplayerStatus() == psStopped
                                    ? QStringLiteral("Position")
                                    : IntegerToTime(value));
    });
    connect(FullscreenBtn, &QToolButton::clicked, this, &TSmallPlayer::FullscreenBtnClick);
    connect(sPanelPlayer, &TVideoPanel::doubleClicked, this, &TSmallPlayer::FullscreenBtnClick);
    connect(CutBtn, &QPushButton::clicked, this, &TSmallPlayer::CutBtnClick);
    connect(AddEffectsBtn, &QPushButton::clicked, this, &TSmallPlayer::AddEffectsBtnClick);
}

TSmallPlayer::~TSmallPlayer() = default;

void TSmallPlayer::ShowVolumeIcon(int level) {
    VolumeDownBtn->setIcon(
        style()->standardIcon(level > 0 ? QStyle::SP_MediaVolume : QStyle::SP_MediaVolumeMuted));
}

// Paused and font cache states count as not playing, so both show the Play picture.
void TSmallPlayer::ShowPlayPicture(TPlayerStatus status) {
    const bool playing = status == psPlaying;
    PlayBtn->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    PlayBtn->setToolTip(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
}

// Starts the selected item when the player is stopped; in every other state the click goes to
// Pause instead. The checks come first because the list row and the options are dereferenced
// below, and SelectedRow may be an empty function, which counts as no selection (-1).
void TSmallPlayer::PlayBtnClick() {
    const int row = FContext.SelectedRow ? FContext.SelectedRow() : -1;
    if (!FContext.List || row < 0 || row >= FContext.List->count() || !FContext.Options)
        return;
    if (FContext.MPlayerPath.isEmpty() || !QFileInfo(FContext.MPlayerPath).isFile()) {
        Services::ui().showMessage(QStringLiteral("Error"),
                                   QStringLiteral("Cannot find Mplayer.exe!"), TMsgKind::Error);
        return;
    }
    // With a playback under way the selection has no influence on what plays: another selected row
    // starts only after a stop.
    if (MainPlayer->MplayerStatus() != psStopped) {
        MainPlayer->Pause();
        return;
    }
    const TFileInfoItem &m = FContext.List->item(row);
    // Only the address is kept and the list goes on owning the item, so FItem must be dropped
    // before the item disappears; the two list connections in the constructor see to that.
    FItem = &m;
    MainPlayer->Options =
        MakePlayerOptions(m, row, *FContext.Options, VolumeBar->value(), m.SelectedMEncoderAudio());
    // The panel has to be prepared before StartPlaying: DisplayHandle clears the last picture,
    // sizes the window to the whole area and yields the handle the player is to use.
    MainPlayer->setDisplayHandle(sPanelPlayer->DisplayHandle());
    PositionBar->setMaximum(m.ConstDuration);
    MainPlayer->KeepMplayerOutput = true;
    MainPlayer->StartPlaying();
    PositionTimerPlayer.start();
}

// Called both from the player's stopped signal and from the timer when it finds the player
// stopped. Clearing the output after logging makes the second call return at once, so the same
// text is not logged twice.
void TSmallPlayer::KeepOutput() {
    // What MPlayer printed goes to the MPlayer log once the playback is over.
    if (MainPlayer->MplayerConsoleOutput().isEmpty())
        return;
    Services::logs().MPlayerLogList << MainPlayer->MplayerConsoleOutput();
    MainPlayer->ClearConsoleOutput();
}

// Ends the playback and puts the controls back to rest. Calling it with nothing playing is
// expected: the Trim, effects and fullscreen buttons call it without asking.
void TSmallPlayer::PlayStopBtnClick() {
    FItem = nullptr;
    MainPlayer->Stop();
    NoticeLabel->hide();
    PositionTimerPlayer.stop();
    PositionBar->setValue(0);
}

void TSmallPlayer::VolumeBarClicked(int level) {
    // The bar and icon follow only when the player accepts the level, so a refused change leaves
    // the old volume on display.
    if (level != VolumeBar->value() && MainPlayer->SetVolume(level)) {
        VolumeBar->setValue(level);
        VolumeBeforeMute = level;
        ShowVolumeIcon(level);
    }
}

// Switches between silence and the remembered level: at 70 the first click stores 70 and sets 0,
// the next one sets 70 again.
void TSmallPlayer::VolumeDownBtnClick() {
    if (VolumeBar->value() > 0) {
        VolumeBeforeMute = VolumeBar->value();
        VolumeBar->setValue(0);
        ShowVolumeIcon(0);
        MainPlayer->SetVolume(0);
    } else {
        VolumeBar->setValue(VolumeBeforeMute);
        ShowVolumeIcon(VolumeBeforeMute);
        MainPlayer->SetVolume(VolumeBeforeMute);
    }
}

void TSmallPlayer::PositionBarClicked(int position) {
    // Stopping and restarting the timer gives the player a full 500 ms after the seek before its
    // progress is written to the bar again. If nothing is playing, the first tick finds the player
    // stopped and switches the timer off.
    PositionTimerPlayer.stop();
    if (position != PositionBar->value() && MainPlayer->Seek(position))
        PositionBar->setValue(position);
    PositionTimerPlayer.start();
}

// Brings the player's state to the widgets every half second. An item that plays to its end gets
// its bar reset here, since no stop button was pressed, and the timer then stops itself.
void TSmallPlayer::PositionTimerPlayerTimer() {
    switch (MainPlayer->MplayerStatus()) {
    case psStopped:
        PositionBar->setValue(0);
        PositionTimerPlayer.stop();
        NoticeLabel->hide();
        KeepOutput();
        break;
    case psFontCache:
        NoticeLabel->show();
        break;
    case psPlaying:
    case psPaused:
        NoticeLabel->hide();
        PositionBar->setValue(MainPlayer->MplayerProgress());
        break;
    }
}

// The playback stops before the signal goes out, and without a selected row it stops but no
// preview is requested.
void TSmallPlayer::FullscreenBtnClick() {
    PlayStopBtnClick();
    const int row = FContext.SelectedRow ? FContext.SelectedRow() : -1;
    if (row >= 0)
        emit previewRequested(row);
}

void TSmallPlayer::CutBtnClick() {
    PlayStopBtnClick();
    emit trimRequested();
}

void TSmallPlayer::AddEffectsBtnClick() {
    PlayStopBtnClick();
    emit addEffectsRequested();
}

void TSmallPlayer::SaveVolume() {
    // Without a path there is no file to write to, and the volume is simply not kept.
    if (FContext.InfoDatPath.isEmpty())
        return;
    TIniFile ini(FContext.InfoDatPath);
    // The bar's value is stored as it stands, so leaving while muted stores 0 and the next start
    // is muted too.
    ini.WriteInteger(QStringLiteral("Options"), QStringLiteral("Player"), VolumeBar->value());
}
