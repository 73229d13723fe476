/*
 * Builds the watermark dialog in code, turns its fields into one request for the tool and shows
 * the tool's state while it runs. Start hands over the request; if the tool accepts it, the
 * controls are locked and a timer begins polling the percentage. The tool's finished signal leads
 * to RunFinished, which stops the timer and unlocks the controls, so Stop itself changes nothing
 * on screen. SetLocked decides what is enabled, and the state of StartBtn doubles as the mark that
 * no run is in progress.
 */
#include "watermarkform.h"

#include "toolformparts.h"
#include "tools/watermarkcommands.h"

#include "app/services.h"
#include "app/userinterface.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString ImageFilter = QStringLiteral("Image Files|*.jpeg;*.jpg;*.bmp;*.gif;*.png");
} // namespace

TWatermarkForm::TWatermarkForm(const TToolEnvironment &env, QWidget *parent)
    : QDialog(parent), FTool(env) {
    setObjectName(QStringLiteral("WatermarkForm"));
    setWindowTitle(QStringLiteral("Watermark"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    ToolFormParts::AddPathRow(this, grid, 0, QStringLiteral("Video:"),
                              QStringLiteral("VideoPathEdit"), VideoPathEdit, 4, &VideoPathBtn,
                              QStringLiteral("VideoPathBtn"));
    ToolFormParts::AddPathRow(this, grid, 1, QStringLiteral("Image:"),
                              QStringLiteral("ImagePathEdit"), ImagePathEdit, 4, &ImagePathBtn,
                              QStringLiteral("ImagePathBtn"));
    ToolFormParts::AddPathRow(this, grid, 2, QStringLiteral("Output:"),
                              QStringLiteral("OutputEdit"), OutputEdit, 4);
    PositionList = new QComboBox(this);
    PositionList->setObjectName(QStringLiteral("PositionList"));
    PositionList->addItems(WatermarkCommands::PositionItems());
    XEdit = new QLineEdit(QStringLiteral("0"), this);
    XEdit->setObjectName(QStringLiteral("XEdit"));
    YEdit = new QLineEdit(QStringLiteral("0"), this);
    YEdit->setObjectName(QStringLiteral("YEdit"));
    for (QLineEdit *e : {XEdit, YEdit}) {
        // The validator limits typing only: an empty field or a lone minus sign can still be there
        // when Start is clicked, and the request carries X and Y as text.
        e->setValidator(new QIntValidator(-99999, 99999, e));
        e->setMaximumWidth(70);
    }
    grid->addWidget(new QLabel(QStringLiteral("Position:"), this), 3, 0);
    grid->addWidget(PositionList, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("X:"), this), 3, 2, Qt::AlignRight);
    grid->addWidget(XEdit, 3, 3);
    grid->addWidget(new QLabel(QStringLiteral("Y:"), this), 3, 4, Qt::AlignRight);
    grid->addWidget(YEdit, 3, 5);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    auto *note = new QLabel(
        QStringLiteral("Video/audio options set in the main window will be used."), this);
    note->setObjectName(QStringLiteral("NoteLabel"));
    layout->addWidget(note);

    auto *progress = new QHBoxLayout;
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);
    ProgressLabel = new QLabel(QStringLiteral("0%"), this);
    ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    ProgressLabel->setMinimumWidth(40);
    progress->addWidget(ProgressBar, 1);
    progress->addWidget(ProgressLabel);
    layout->addLayout(progress);

    ToolFormParts::AddStartStopRow(this, layout, StartBtn, StopBtn);
    resize(520, 230);

    ToolFormParts::PickFileOnClick(this, VideoPathBtn, QStringLiteral("Video"),
                                   ToolFormParts::VideoFilter(), [this](const QString &file) {
                                       VideoPathEdit->setText(file);
                                       // The proposed name fills an empty field only. Picking
                                       // /home/a/clip.mp4 proposes clip.mp4; picking another video
                                       // afterwards keeps that name, as it would a typed one.
                                       if (OutputEdit->text().isEmpty())
                                           OutputEdit->setText(QFileInfo(file).fileName());
                                   });
    ToolFormParts::PickFileOnClick(this, ImagePathBtn, QStringLiteral("Image"), ImageFilter,
                                   [this](const QString &file) { ImagePathEdit->setText(file); });
    // Connected only after StartBtn exists, because the slot reads it. Filling the list earlier
    // already changes the current index, which would otherwise call the slot with a null button.
    connect(PositionList, &QComboBox::currentIndexChanged, this,
            &TWatermarkForm::PositionListChange);
    connect(StartBtn, &QPushButton::clicked, this, &TWatermarkForm::StartBtnClick);
    connect(StopBtn, &QPushButton::clicked, this, &TWatermarkForm::StopBtnClick);
    PosTimer.setInterval(500);
    connect(&PosTimer, &QTimer::timeout, this, &TWatermarkForm::PosTimerTimer);
    connect(&FTool, &TWatermarkTool::finished, this, &TWatermarkForm::RunFinished);
    // Sets the first state through the same path as after a run: Stop is off, and X and Y follow
    // the selected position.
    SetLocked(false);
}

TWatermarkForm::~TWatermarkForm() = default;

// X and Y can be edited only with the custom position selected and no run in progress. Besides the
// list's signal, SetLocked calls this too, so both conditions are checked again whenever either
// changes.
void TWatermarkForm::PositionListChange(int index) {
    const bool custom = index == WatermarkCommands::CustomPosition;
    XEdit->setEnabled(custom && StartBtn->isEnabled());
    YEdit->setEnabled(custom && StartBtn->isEnabled());
}

void TWatermarkForm::StartBtnClick() {
    TWatermarkRequest request;
    request.Video = VideoPathEdit->text();
    request.Image = ImagePathEdit->text();
    request.OutputName = OutputEdit->text();
    request.Position = PositionList->currentIndex();
    request.X = XEdit->text();
    request.Y = YEdit->text();
    ProgressBar->setValue(0);
    ProgressLabel->setText(QStringLiteral("0%"));
    // A refused start leaves the controls unlocked and the timer off, with the progress already
    // back at 0%.
    if (!FTool.Start(request))
        return;
    SetLocked(true);
    PosTimer.start();
}

void TWatermarkForm::StopBtnClick() {
    FTool.Stop();
}

void TWatermarkForm::SetLocked(bool locked) {
    for (QWidget *w :
         std::initializer_list<QWidget *>{StartBtn, VideoPathEdit, VideoPathBtn, ImagePathEdit,
                                          ImagePathBtn, OutputEdit, PositionList})
        w->setEnabled(!locked);
    StopBtn->setEnabled(locked);
    // Must come after the loop above, since it reads the new state of StartBtn to decide about X
    // and Y.
    PositionListChange(PositionList->currentIndex());
}

void TWatermarkForm::PosTimerTimer() {
    // A tick outside a run leaves the display alone, so it cannot overwrite the zero set by
    // RunFinished.
    if (!FTool.IsRunning())
        return;
    const int percent = FTool.Percent();
    ProgressBar->setValue(percent);
    ProgressLabel->setText(QString::number(percent) + QLatin1Char('%'));
}

// Runs for each finished signal without asking how the run ended; the bar returns to 0 rather than
// staying at its last value.
void TWatermarkForm::RunFinished() {
    PosTimer.stop();
    ProgressBar->setValue(0);
    ProgressLabel->setText(QStringLiteral("0%"));
    SetLocked(false);
    raise();
    activateWindow();
}

void TWatermarkForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and must not wipe what was typed. Fields also stay while a run uses them.
    // Otherwise each opening starts with empty paths, while position, X and Y keep their last
    // values.
    if (event->spontaneous() || FTool.IsRunning())
        return;
    VideoPathEdit->clear();
    ImagePathEdit->clear();
    OutputEdit->clear();
    ProgressBar->setValue(0);
    ProgressLabel->setText(QStringLiteral("0%"));
}

void TWatermarkForm::closeEvent(QCloseEvent *event) {
    FTool.Stop();
    QDialog::closeEvent(event);
}
