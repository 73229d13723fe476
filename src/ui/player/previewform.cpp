/*
 * Plays one file of the media list through MPlayer in its own window and lets the user adjust
 * volume, position and the subtitle and audio delays. Preview1Click copies what it needs from the
 * row, disables the opener, places and shows the window and starts playing; closeEvent stops
 * MPlayer and enables the opener again. While MPlayer runs, PositionTimer polls it and carries its
 * state to the controls, and it also does the clean-up after a stop. SubDelayValue and
 * AudioDelayValue are working copies; the item changes only through Save, Reset or the question at
 * closing.
 */
#include "previewform.h"

#include "app/services.h"
#include "app/userinterface.h"
#include "clickbar.h"
#include "encode/conversionoptions.h"
#include "encode/threadcmd.h"
#include "logs/logs.h"
#include "media/medialist.h"
#include "media/timetext.h"
#include "player/player.h"
#include "player/playersetup.h"
#include "playercontrols.h"
#include "previewgeometry.h"
#include "settings/inifile.h"
#include "videopanel.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

namespace {
const QString StoppedPosition = QStringLiteral("00:00:00/00:00:00");
// The window's size when it has nothing better to go by.
const QSize DefaultSize(735, 400);
// The window's own section of info.dat: the size and state the user gave it.
const QString WindowSection = QStringLiteral("Preview");

// These buttons never take the focus, so the keys reach the window's keyPressEvent; a focused
// button would take Space as a click on itself.
QToolButton *MakeButton(QWidget *parent, const char *name, const QString &hint,
                        QStyle::StandardPixmap icon, const QString &text = QString()) {
    QToolButton *b = PlayerControls::Button(parent, name, hint, icon, text);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Sizes are kept as text: " 720 " gives 720, while "" or "72x" sets ok to false and gives 0.
int ToInt(const QString &text, bool *ok) {
    return text.trimmed().toInt(ok);
}
} // namespace

TPreviewForm::TPreviewForm(const TPlayerContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window), FContext(context) {
    setObjectName(QStringLiteral("PreviewForm"));
    setWindowTitle(QStringLiteral("Preview"));
    // Has to come first, since the lines below use the volume bar and the panel. Its connections
    // touch Player only when a signal fires, and by then Player is set.
    CreateControls();
    resize(DefaultSize);
    // FormCreate: the volume of the last session, and the window's size and state.
    const TIniFile ini(FContext.InfoDatPath);
    // A missing entry starts the volume at 20, and a stored value outside the bar's range is cut
    // to it: 150 becomes 100, -5 becomes 0.
    VolumeBar->setValue(
        qBound(0, ini.ReadInteger(QStringLiteral("Options"), QStringLiteral("Player"), 20), 100));
    const QSize remembered(ini.ReadInteger(WindowSection, QStringLiteral("Width"), 0),
                           ini.ReadInteger(WindowSection, QStringLiteral("Height"), 0));
    // Missing entries read as 0 and fail this test, so FRememberedSize stays as it was and
    // PlaceWindow picks the size; a stored 90 x 400 is refused too.
    if (remembered.width() >= 100 && remembered.height() >= 100)
        FRememberedSize = remembered;
    FRememberMaximized = ini.ReadBool(WindowSection, QStringLiteral("Maximized"), false);
    NewWidth = QString::number(width());
    NewHeight = QString::number(height());
    Player = PlayerControls::NewPlayer(FContext, this);
    DisplayPanel->Follow(Player);
    // Position, title and the end of playing are noticed twice a second, so after a stop the
    // controls can lag by up to about 500 ms.
    PositionTimer.setInterval(500);
    connect(&PositionTimer, &QTimer::timeout, this, &TPreviewForm::PositionTimerTimer);
    HideCursorTimer.setInterval(100);
    connect(&HideCursorTimer, &QTimer::timeout, this, &TPreviewForm::HideCursorTimerTimer);
}

TPreviewForm::~TPreviewForm() = default;

void TPreviewForm::CreateControls() {
    DisplayPanel = new TVideoPanel(this);
    MusicImage = new QLabel(this);
    MusicImage->setObjectName(QStringLiteral("MusicImage"));
    MusicImage->setAlignment(Qt::AlignCenter);
    MusicImage->setPixmap(style()->standardIcon(QStyle::SP_MediaVolume).pixmap(96, 96));
    MusicImage->setStyleSheet(QStringLiteral("background: black;"));
    MusicImage->hide();

    FControls = new QWidget(this);
    FControls->setObjectName(QStringLiteral("ControlsPanel"));
    PositionBar = new TClickBar(QStringLiteral("PositionBar"), FControls);
    PositionBar->setToolTip(QStringLiteral("Position"));
    PositionEdit = PlayerControls::PositionEdit(FControls, QStringLiteral("Position"));
    PositionEdit->setFocusPolicy(Qt::NoFocus);

    PlayBtn = MakeButton(FControls, "PlayBtn", QStringLiteral("Play"), QStyle::SP_MediaPlay);
    PauseBtn = MakeButton(FControls, "PauseBtn", QStringLiteral("Pause"), QStyle::SP_MediaPause);
    StopBtn = MakeButton(FControls, "StopBtn", QStringLiteral("Stop"), QStyle::SP_MediaStop);
    BackBtn = MakeButton(FControls, "BackBtn", QStringLiteral("-10 seconds"),
                         QStyle::SP_MediaSeekBackward);
    ForwardBtn = MakeButton(FControls, "ForwardBtn", QStringLiteral("+10 seconds"),
                            QStyle::SP_MediaSeekForward);
    FullscreenBtn = MakeButton(FControls, "FullscreenBtn", QStringLiteral("Go fullscreen"),
                               QStyle::SP_TitleBarMaxButton);
    VolumeDownBtn = MakeButton(FControls, "VolumeDownBtn", QStringLiteral("-1 volume"),
                               QStyle::SP_ArrowDown, QStringLiteral("-"));
    VolumeUpBtn = MakeButton(FControls, "VolumeUpBtn", QStringLiteral("+1 volume"),
                             QStyle::SP_ArrowUp, QStringLiteral("+"));
    Image1 = new QLabel(FControls);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MediaVolume).pixmap(16, 16));
    VolumeBar = PlayerControls::VolumeBar(FControls, 100);
    VolumeBar->setToolTip(QStringLiteral("Volume Level"));

    SubDelayDownBtn =
        MakeButton(FControls, "SubDelayDownBtn", QStringLiteral("-0.1 subtitle delay"),
                   QStyle::SP_ArrowLeft, QStringLiteral("S-"));
    SubDelayUpBtn = MakeButton(FControls, "SubDelayUpBtn", QStringLiteral("+0.1 subtitle delay"),
                               QStyle::SP_ArrowRight, QStringLiteral("S+"));
    // The audio names run against their effect: AudioDelayUpBtn carries "A-" and lowers the delay,
    // AudioDelayDownBtn carries "A+" and raises it.
    AudioDelayUpBtn = MakeButton(FControls, "AudioDelayUpBtn", QStringLiteral("-0.1 audio delay"),
                                 QStyle::SP_ArrowLeft, QStringLiteral("A-"));
    AudioDelayDownBtn =
        MakeButton(FControls, "AudioDelayDownBtn", QStringLiteral("+0.1 audio delay"),
                   QStyle::SP_ArrowRight, QStringLiteral("A+"));
    DelaysEdit = new QLineEdit(QStringLiteral("0/0"), FControls);
    DelaysEdit->setObjectName(QStringLiteral("DelaysEdit"));
    DelaysEdit->setToolTip(QStringLiteral("Subtitle delay/Audio Delay"));
    DelaysEdit->setReadOnly(true);
    DelaysEdit->setFixedWidth(80);
    DelaysEdit->setFocusPolicy(Qt::NoFocus);
    SaveDelaysBtn = MakeButton(FControls, "SaveDelaysBtn", QStringLiteral("Save delay values"),
                               QStyle::SP_DialogSaveButton);
    ResetBtn =
        MakeButton(FControls, "ResetBtn", QStringLiteral("Reset"), QStyle::SP_DialogResetButton);

    auto *positionRow = new QHBoxLayout;
    positionRow->addWidget(PositionBar, 1);
    positionRow->addWidget(PositionEdit);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(2);
    for (QWidget *w : {static_cast<QWidget *>(PlayBtn), static_cast<QWidget *>(PauseBtn),
                       static_cast<QWidget *>(StopBtn), static_cast<QWidget *>(BackBtn),
                       static_cast<QWidget *>(ForwardBtn), static_cast<QWidget *>(FullscreenBtn)})
        buttonRow->addWidget(w);
    buttonRow->addSpacing(8);
    buttonRow->addWidget(Image1);
    buttonRow->addWidget(VolumeDownBtn);
    buttonRow->addWidget(VolumeBar);
    buttonRow->addWidget(VolumeUpBtn);
    buttonRow->addStretch(1);
    for (QWidget *w :
         {static_cast<QWidget *>(SubDelayDownBtn), static_cast<QWidget *>(SubDelayUpBtn),
          static_cast<QWidget *>(AudioDelayUpBtn), static_cast<QWidget *>(AudioDelayDownBtn),
          static_cast<QWidget *>(DelaysEdit), static_cast<QWidget *>(SaveDelaysBtn),
          static_cast<QWidget *>(ResetBtn)})
        buttonRow->addWidget(w);
    auto *controlsLayout = new QVBoxLayout(FControls);
    controlsLayout->setContentsMargins(4, 2, 4, 4);
    controlsLayout->setSpacing(2);
    controlsLayout->addLayout(positionRow);
    controlsLayout->addLayout(buttonRow);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The panel and the music image share the same place in the window; ShowMusicImage shows just
    // one of them.
    layout->addWidget(DisplayPanel, 1);
    layout->addWidget(MusicImage, 1);
    layout->addWidget(FControls, 0);

    DisplayMenu = new QMenu(this);
    DisplayMenu->setObjectName(QStringLiteral("DisplayMenu"));
    DisplayMenu->addAction(QStringLiteral("Pause/Play"), this, &TPreviewForm::PauseBtnClick);
    DisplayMenu->addAction(QStringLiteral("Stop"), this, &TPreviewForm::StopBtnClick);
    DisplayMenu->addAction(QStringLiteral("Fullscreen"), this, &TPreviewForm::FullscreenBtnClick);
    DisplayMenu->addAction(QStringLiteral("+10 sec forward"), this, &TPreviewForm::ForwardBtnClick)
        ->setShortcut(QKeySequence(Qt::Key_Right));
    DisplayMenu->addAction(QStringLiteral("-10 sec Backward"), this, &TPreviewForm::BackBtnClick)
        ->setShortcut(QKeySequence(Qt::Key_Left));
    DisplayMenu->addAction(QStringLiteral("Close"), this, &QWidget::close);
    DisplayPanel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DisplayPanel, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { DisplayMenu->popup(DisplayPanel->mapToGlobal(p)); });
    connect(DisplayPanel, &TVideoPanel::doubleClicked, this, &TPreviewForm::FullscreenBtnClick);
    connect(DisplayPanel, &TVideoPanel::mouseMoved, this, [this] {
        // A move restarts the 100 ms interval and shows the cursor again; the video window is a
        // window of its own and needs its cursor reset separately.
        HideCursorTimer.start();
        DisplayPanel->unsetCursor();
        if (DisplayPanel->VideoWindow())
            DisplayPanel->VideoWindow()->unsetCursor();
    });

    connect(PlayBtn, &QToolButton::clicked, this, &TPreviewForm::PlayBtnClick);
    connect(PauseBtn, &QToolButton::clicked, this, &TPreviewForm::PauseBtnClick);
    connect(StopBtn, &QToolButton::clicked, this, &TPreviewForm::StopBtnClick);
    connect(BackBtn, &QToolButton::clicked, this, &TPreviewForm::BackBtnClick);
    connect(ForwardBtn, &QToolButton::clicked, this, &TPreviewForm::ForwardBtnClick);
    connect(FullscreenBtn, &QToolButton::clicked, this, &TPreviewForm::FullscreenBtnClick);
    connect(VolumeDownBtn, &QToolButton::clicked, this, &TPreviewForm::VolumeDownBtnClick);
    connect(VolumeUpBtn, &QToolButton::clicked, this, &TPreviewForm::VolumeUpBtnClick);
    connect(VolumeBar, &TClickBar::clickedAt, this, &TPreviewForm::VolumeBarClicked);
    connect(PositionBar, &TClickBar::clickedAt, this, &TPreviewForm::PositionBarClicked);
    connect(PositionBar, &TClickBar::hoveredAt, this, [this](int value) {
        PositionBar->setToolTip(Player->MplayerStatus() == psStopped ? QStringLiteral("Position")
                                                                     : IntegerToTime(value));
    });
    connect(SubDelayUpBtn, &QToolButton::clicked, this, &TPreviewForm::SubDelayUpBtnClick);
    connect(SubDelayDownBtn, &QToolButton::clicked, this, &TPreviewForm::SubDelayDownBtnClick);
    connect(AudioDelayUpBtn, &QToolButton::clicked, this, &TPreviewForm::AudioDelayUpBtnClick);
    connect(AudioDelayDownBtn, &QToolButton::clicked, this, &TPreviewForm::AudioDelayDownBtnClick);
    connect(SaveDelaysBtn, &QToolButton::clicked, this, &TPreviewForm::SaveDelaysBtnClick);
    connect(ResetBtn, &QToolButton::clicked, this, &TPreviewForm::ResetBtnClick);
}

// The item is looked up by row number at each use, so the range is tested first; a missing list or
// a negative index fails as well.
bool TPreviewForm::ItemValid() const {
    return FContext.List && VideoIndex >= 0 && VideoIndex < FContext.List->count();
}

// Opens the preview of row, with opener (or the main window when null) disabled until the close
// has gone through. Returns false, with the window untouched, for a row outside the list or when
// MPlayer's file is not found; only the second case shows a message.
bool TPreviewForm::Preview1Click(int row, QWidget *opener) {
    if (!FContext.List || row < 0 || row >= FContext.List->count())
        return false;
    if (FContext.MPlayerPath.isEmpty() || !QFileInfo(FContext.MPlayerPath).isFile()) {
        Services::ui().showMessage(QStringLiteral("Error"),
                                   QStringLiteral("Cannot find Mplayer.exe!"), TMsgKind::Error);
        return false;
    }
    // closeEvent still works with the old VideoIndex and delay values, so this has to come before
    // the fields below are overwritten.
    if (isVisible())
        close();
    const TFileInfoItem &m = FContext.List->item(row);
    VideoName = m.FilePath;
    VideoIndex = row;
    SubIndex = m.SubtitleIndex;
    AudioOnly = IsAudioOnly(m.FilePath);
    AudioStream = m.SelectedMEncoderAudio();
    FOpener = opener ? opener : FContext.MainWindow;
    FromMainForm = FOpener == FContext.MainWindow;
    if (FOpener)
        FOpener->setEnabled(false);
    PositionBar->setMaximum(m.ConstDuration);
    DelaysEdit->setText(DelaysText(m.SubtitleDelay, m.AudioDelay));
    setWindowTitle(QStringLiteral("Preview [") + QFileInfo(m.FilePath).fileName() +
                   QLatin1Char(']'));
    // PlaceWindow reads AudioOnly and, through OutputPictureSize, VideoIndex, so both must be set
    // by now.
    PlaceWindow();
    if (FRememberMaximized)
        showMaximized();
    else
        showNormal();
    raise();
    activateWindow();
    // showEvent can come again later, as when the window is restored; starting from here plays the
    // file once for each opening.
    FormShow();
    return true;
}

void TPreviewForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
}

void TPreviewForm::ShowMusicImage(bool audioOnly) {
    MusicImage->setVisible(audioOnly);
    DisplayPanel->setVisible(!audioOnly);
}

// Gives the picture's size after conversion: the set width and height when SizeIndex is not 0,
// else the size of the source file. NewWidth and NewHeight are updated as text on the way. Text
// that is not a positive number gives an invalid QSize: "1280" and "720" give 1280 x 720, while
// "1280" and "0" give none.
QSize TPreviewForm::OutputPictureSize() {
    if (!ItemValid() || !FContext.Options)
        return {};
    const ConversionOptions &c = *FContext.Options;
    if (c.SizeIndex != 0) {
        NewWidth = c.Width;
        NewHeight = c.Height;
    } else {
        // The frame size helpers' names are crossed: GetHeight gives the width.
        const QString path = FContext.List->item(VideoIndex).FilePath;
        NewWidth = GetHeight(path);
        NewHeight = GetWidth(path);
    }
    bool okW = false, okH = false;
    const int w = ToInt(NewWidth, &okW), h = ToInt(NewHeight, &okH);
    if (!okW || !okH || w <= 0 || h <= 0)
        return {};
    return QSize(w, h);
}

// Sizes the window before it is shown, in this order of preference: the size the user left it at,
// the default for audio, or the picture with the controls below it. The result goes to FAutoSize
// for SaveWindowSize to compare with, and the window is moved if its frame would reach outside the
// screen's free area.
void TPreviewForm::PlaceWindow() {
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // Before the first showing there may be no window handle, or no frame is known yet, so an
    // assumed frame stands in; without it, title bar and borders would be missing from the
    // reckoning.
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (frame.isNull())
        frame = PreviewGeometry::AssumedFrame();
    const QSize minimum = DefaultSize.expandedTo(minimumSizeHint());
    QSize client;
    if (FRememberedSize.isValid())
        client = PreviewGeometry::BoundedClientSize(FRememberedSize, frame, available);
    else if (AudioOnly)
        client = PreviewGeometry::BoundedClientSize(DefaultSize, frame, available);
    else
        // The picture gets its own size; the controls keep their height below it.
        client = PreviewGeometry::ClientSizeFor(OutputPictureSize(), FControls->sizeHint().height(),
                                                minimum, frame, available);
    // A maximised or full-screen window would not take the resize as its normal size, so that
    // state is dropped first.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        setWindowState(Qt::WindowNoState);
    resize(client);
    FAutoSize = client;
    const QRect frameRect(pos(), client.grownBy(frame));
    const QPoint inside = PreviewGeometry::KeptInside(frameRect, available);
    if (inside != frameRect.topLeft())
        move(inside);
}

// Keeps the window's state, and its size only if width or height differs from FAutoSize by more
// than 4 pixels: opened at 735 x 400, a close at 738 x 402 writes no size, one at 800 x 400 does.
// closeEvent leaves full screen first, as otherwise the screen's size would be measured here.
void TPreviewForm::SaveWindowSize() {
    if (FContext.InfoDatPath.isEmpty())
        return;
    const bool maximized = isMaximized();
    // While maximised, size() is the enlarged one; the normal geometry holds the size the window
    // returns to.
    const QSize normal = maximized ? normalGeometry().size() : size();
    // A size the program chose is not the user's: only a size changed by hand is kept.
    const bool changed = FAutoSize.isValid() && normal.isValid() &&
                         (qAbs(normal.width() - FAutoSize.width()) > 4 ||
                          qAbs(normal.height() - FAutoSize.height()) > 4);
    TIniFile ini(FContext.InfoDatPath);
    ini.BeginUpdate();
    if (changed) {
        FRememberedSize = normal;
        ini.WriteInteger(WindowSection, QStringLiteral("Width"), normal.width());
        ini.WriteInteger(WindowSection, QStringLiteral("Height"), normal.height());
    }
    FRememberMaximized = maximized;
    ini.WriteBool(WindowSection, QStringLiteral("Maximized"), maximized);
    ini.EndUpdate();
}

void TPreviewForm::FormShow() {
    if (!ItemValid())
        return;
    const TFileInfoItem &m = FContext.List->item(VideoIndex);
    SubDelayValue = m.SubtitleDelay;
    AudioDelayValue = m.AudioDelay;
    ShowMusicImage(AudioOnly);
    PlayBtnClick();
}

// Doubles as a pause switch: unless MPlayer is stopped, the click goes to Pause.
void TPreviewForm::PlayBtnClick() {
    if (Player->MplayerStatus() != psStopped) {
        PauseBtnClick();
        return;
    }
    if (!ItemValid() || !FContext.Options)
        return;
    const TFileInfoItem &m = FContext.List->item(VideoIndex);
    const ConversionOptions &c = *FContext.Options;
    // The options are built anew at each start from the item, the conversion options and the bar's
    // level, so a restart works from their present state.
    Player->Options = MakePlayerOptions(m, VideoIndex, c, VolumeBar->value(), AudioStream);
    // Audio gets no window to draw in: the panel is hidden then, and 0 is passed in place of its
    // handle.
    Player->setDisplayHandle(AudioOnly ? 0 : DisplayPanel->DisplayHandle());
    Player->KeepMplayerOutput = true;
    Player->StartPlaying();
    PositionTimer.start();
    // The window keeps the size it was opened at (or the user's): the picture is
    // fitted into it.
}

void TPreviewForm::PauseBtnClick() {
    Player->Pause();
}

// Only stops MPlayer; position, full screen and delays are put back by the next tick of
// PositionTimer, which sees psStopped.
void TPreviewForm::StopBtnClick() {
    Player->Stop();
}

void TPreviewForm::BackBtnClick() {
    Player->SeekBack(10);
}

void TPreviewForm::ForwardBtnClick() {
    Player->SeekForward(10);
}

// The bar moves one step only if the player took the step, so both keep to the same level; at 0
// nothing is sent.
void TPreviewForm::VolumeDownBtnClick() {
    if (VolumeBar->value() > 0 && Player->VolumeDown())
        VolumeBar->setValue(VolumeBar->value() - 1);
}

void TPreviewForm::VolumeUpBtnClick() {
    if (VolumeBar->value() < VolumeBar->maximum() && Player->VolumeUp())
        VolumeBar->setValue(VolumeBar->value() + 1);
}

void TPreviewForm::VolumeBarClicked(int level) {
    if (level != VolumeBar->value() && Player->SetVolume(level))
        VolumeBar->setValue(level);
}

void TPreviewForm::PositionBarClicked(int position) {
    // Stopping and restarting the timer gives MPlayer a full 500 ms to reach the new place before
    // the bar follows its progress again. If the player is stopped, the first tick ends the timer.
    PositionTimer.stop();
    if (position != PositionBar->value() && Player->Seek(position))
        PositionBar->setValue(position);
    PositionTimer.start();
}

void TPreviewForm::ShowDelays() {
    DelaysEdit->setText(DelaysText(SubDelayValue, AudioDelayValue));
}

// The value is stepped only after the player accepted the change, so the box and the playback
// agree. The item is left alone until Save.
void TPreviewForm::SubDelayUpBtnClick() {
    if (Player->SubtitleDelayUp(1)) {
        SubDelayValue = StepDelay(SubDelayValue, 1);
        ShowDelays();
    }
}

void TPreviewForm::SubDelayDownBtnClick() {
    if (Player->SubtitleDelaYDown(1)) {
        SubDelayValue = StepDelay(SubDelayValue, -1);
        ShowDelays();
    }
}

void TPreviewForm::AudioDelayDownBtnClick() {
    if (Player->AudioDelayUp(1)) {
        AudioDelayValue = StepDelay(AudioDelayValue, 1);
        ShowDelays();
    }
}

void TPreviewForm::AudioDelayUpBtnClick() {
    if (Player->AudioDelayDown(1)) {
        AudioDelayValue = StepDelay(AudioDelayValue, -1);
        ShowDelays();
    }
}

// Copies the working values to the item, after which closeEvent finds no difference and does not
// ask.
void TPreviewForm::SaveDelaysBtnClick() {
    if (!ItemValid())
        return;
    TFileInfoItem &m = FContext.List->item(VideoIndex);
    m.SubtitleDelay = SubDelayValue;
    m.AudioDelay = AudioDelayValue;
}

void TPreviewForm::ResetBtnClick() {
    SubDelayValue = 0;
    AudioDelayValue = 0;
    if (ItemValid()) {
        TFileInfoItem &m = FContext.List->item(VideoIndex);
        m.SubtitleDelay = 0;
        m.AudioDelay = 0;
    }
    DelaysEdit->setText(QStringLiteral("0/0"));
}

void TPreviewForm::PositionTimerTimer() {
    switch (Player->MplayerStatus()) {
    case psPlaying:
    case psPaused:
        // The text below is taken from the bar after setValue, which cuts progress beyond the
        // maximum, so it does not show more than the length.
        PositionBar->setValue(Player->MplayerProgress());
        PositionEdit->setText(IntegerToTime(PositionBar->value()) + QLatin1Char('/') +
                              IntegerToTime(PositionBar->maximum()));
        setWindowTitle(QStringLiteral("Preview [") + QFileInfo(VideoName).fileName() +
                       QLatin1Char(']'));
        break;
    case psFontCache:
        setWindowTitle(QStringLiteral("MPlayer is creating font chache please wait..."));
        break;
    // Whatever made MPlayer stop, the controls return to rest here once, as the timer stops itself
    // too.
    case psStopped:
        HideCursorTimer.stop();
        FCursorTicks = 0;
        PositionBar->setValue(0);
        PositionEdit->setText(StoppedPosition);
        LeaveFullScreen();
        PositionTimer.stop();
        DisplayPanel->unsetCursor();
        if (ItemValid()) {
            const TFileInfoItem &m = FContext.List->item(VideoIndex);
            // Unsaved delays are given up with the playback; the working copies go back to the
            // item's values.
            SubDelayValue = m.SubtitleDelay;
            AudioDelayValue = m.AudioDelay;
        }
        break;
    }
}

void TPreviewForm::FullscreenBtnClick() {
    ToggleFullScreen();
}

void TPreviewForm::ToggleFullScreen() {
    if (AudioOnly || Player->MplayerStatus() == psStopped)
        return;
    if (FFullScreen) {
        LeaveFullScreen();
        return;
    }
    // Both have to be read before showFullScreen, which changes the state and the geometry. For a
    // maximised window normalGeometry is kept, so leaving can restore first the normal size and
    // then the maximised state.
    FMaximizedBeforeFullScreen = isMaximized();
    FNormalGeometry = FMaximizedBeforeFullScreen ? normalGeometry() : geometry();
    FFullScreen = true;
    FControls->hide();
    showFullScreen();
    // Without a window manager the request alone changes nothing: cover the screen.
    if (const QScreen *screen = this->screen())
        setGeometry(screen->geometry());
    HideCursorTimer.start();
}

void TPreviewForm::LeaveFullScreen() {
    // closeEvent and the clean-up after a stop call this in any state, so it must do nothing
    // outside full screen; otherwise it would apply an old FNormalGeometry.
    if (!FFullScreen)
        return;
    FFullScreen = false;
    showNormal();
    // The normal geometry goes in before showMaximized, so that leaving the maximised state later
    // finds it.
    setGeometry(FNormalGeometry);
    if (FMaximizedBeforeFullScreen)
        showMaximized();
    FControls->show();
    HideCursorTimer.stop();
    FCursorTicks = 0;
    DisplayPanel->unsetCursor();
}

void TPreviewForm::HideCursorTimerTimer() {
    // Twenty ticks of 100 ms, about 2 seconds, pass before the cursor is hidden, and that only in
    // full screen. The timer then stops; the next mouse move over the panel starts it again.
    if (++FCursorTicks < 20)
        return;
    FCursorTicks = 0;
    HideCursorTimer.stop();
    if (FFullScreen) {
        DisplayPanel->setCursor(Qt::BlankCursor);
        if (DisplayPanel->VideoWindow())
            DisplayPanel->VideoWindow()->setCursor(Qt::BlankCursor);
    }
}

void TPreviewForm::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Right:
        ForwardBtnClick();
        break;
    case Qt::Key_Left:
        BackBtnClick();
        break;
    case Qt::Key_Up:
        VolumeUpBtnClick();
        break;
    case Qt::Key_Down:
        VolumeDownBtnClick();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F:
        ToggleFullScreen();
        break;
    case Qt::Key_Space:
        PauseBtnClick();
        break;
    case Qt::Key_S:
        StopBtnClick();
        break;
    case Qt::Key_Escape:
        // Escape leaves full screen but does not close the window; it counts as handled either
        // way.
        if (FFullScreen)
            LeaveFullScreen();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// A sideways turn has a y of 0 and changes nothing, yet is still accepted. The distance does not
// matter: one event is one step.
void TPreviewForm::wheelEvent(QWheelEvent *event) {
    if (event->angleDelta().y() < 0)
        VolumeDownBtnClick();
    else if (event->angleDelta().y() > 0)
        VolumeUpBtnClick();
    event->accept();
}

void TPreviewForm::closeEvent(QCloseEvent *event) {
    // Runs first so that SaveWindowSize sees the window as it was before full screen.
    LeaveFullScreen();
    // 1. The volume for the next opening and the next start; the window's size.
    TIniFile ini(FContext.InfoDatPath);
    if (!FContext.InfoDatPath.isEmpty())
        ini.WriteInteger(QStringLiteral("Options"), QStringLiteral("Player"), VolumeBar->value());
    SaveWindowSize();
    // 2. MPlayer ends with the window.
    Player->Stop();
    PositionTimer.stop();
    HideCursorTimer.stop();
    FCursorTicks = 0;
    PositionBar->setValue(0);
    PositionEdit->setText(StoppedPosition);
    if (ItemValid()) {
        TFileInfoItem &m = FContext.List->item(VideoIndex);
        // 3. Unsaved delays: ask. The window stays open until the answer comes; then
        //    it closes.
        if (!FCloseAnswered &&
            (m.SubtitleDelay != SubDelayValue || m.AudioDelay != AudioDelayValue)) {
            // The first close ends here with the opener still disabled. Either answer leads to
            // CloseAfterAnswer, whose second close finds FCloseAnswered set and goes through to
            // the end, running the steps above once more.
            event->ignore();
            Services::ui().ask(this, QStringLiteral("Confirm"),
                               QStringLiteral("Delay values for this video has been changed. "
                                              "Would you like to save it?"),
                               TButtons::YesNo, TMsgKind::Question, [this](TAnswer answer) {
                                   // The list may have changed while the question was open, so the
                                   // row is tested again; any answer but Yes leaves the item's
                                   // delays as they are.
                                   if (answer == TAnswer::Yes && ItemValid()) {
                                       TFileInfoItem &item = FContext.List->item(VideoIndex);
                                       item.SubtitleDelay = SubDelayValue;
                                       item.AudioDelay = AudioDelayValue;
                                   }
                                   PlayerControls::CloseAfterAnswer(this, FCloseAnswered);
                               });
            return;
        }
        // 4. The row shows the values adjusted here.
        FContext.List->setDelayTexts(VideoIndex, DecimalText(AudioDelayValue),
                                     DecimalText(SubDelayValue));
    }
    // 5. The opener comes back.
    if (FOpener)
        FOpener->setEnabled(true);
    FOpener = nullptr;
    // 6. The player's output goes to the MPlayer log (once).
    QStringList &log = Services::logs().MPlayerLogList;
    log << Player->MplayerConsoleOutput() << QString() << QString();
    // Clearing keeps this output from being logged again at the next close.
    Player->ClearConsoleOutput();
    event->accept();
    emit closed();
}
