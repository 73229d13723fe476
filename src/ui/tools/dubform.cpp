/*
 * Collects a video, an audio file, an output name and a container, and hands them to the dub tool
 * as one request. A successful start locks the inputs and starts a timer that copies the tool's
 * console output into the label; the tool's finished signal stops the timer and unlocks the
 * inputs. The Stop button only asks the tool to stop, so the return to the editable state comes
 * through that same signal. A fresh opening of the window begins with empty paths.
 */
#include "dubform.h"

#include "toolformparts.h"
#include "tools/dubcommands.h"

#include "app/services.h"
#include "app/userinterface.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString AudioFilter = QStringLiteral(
    "Audio Files|*.mp3;*.wav;*.aac;*.m4a;*.m4b;*.ac3;*.ogg;*.flac;*.mp2;*.opus;*.spx");
} // namespace

TDubForm::TDubForm(const TToolEnvironment &env, QWidget *parent) : QDialog(parent), FTool(env) {
    setObjectName(QStringLiteral("DubForm"));
    setWindowTitle(QStringLiteral("Dub"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    ToolFormParts::AddPathRow(this, grid, 0, QStringLiteral("Video File:"),
                              QStringLiteral("VideoEdit"), VideoEdit, 1, &VideoBtn,
                              QStringLiteral("VideoBtn"));
    ToolFormParts::AddPathRow(this, grid, 1, QStringLiteral("Audio File:"),
                              QStringLiteral("AudioEdit"), AudioEdit, 1, &AudioBtn,
                              QStringLiteral("AudioBtn"));
    ToolFormParts::AddPathRow(this, grid, 2, QStringLiteral("Output File:"),
                              QStringLiteral("OutputEdit"), OutputEdit);
    ContainerList = new QComboBox(this);
    ContainerList->setObjectName(QStringLiteral("ContainerList"));
    ContainerList->addItems(DubCommands::ContainerItems());
    ContainerList->setCurrentIndex(DubCommands::DefaultContainer);
    grid->addWidget(new QLabel(QStringLiteral("Format:"), this), 3, 0);
    grid->addWidget(ContainerList, 3, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    ProgressLabel = new QLabel(QStringLiteral("Output"), this);
    ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    ProgressLabel->setMinimumWidth(300);
    layout->addWidget(ProgressLabel);
    ToolFormParts::AddStartStopRow(this, layout, StartBtn, StopBtn);
    resize(500, 200);

    ToolFormParts::PickFileOnClick(this, VideoBtn, QStringLiteral("Video File"),
                                   ToolFormParts::VideoFilter(), [this](const QString &file) {
                                       VideoEdit->setText(file);
                                       // An output name already entered is kept. For an empty one
                                       // the folder and the last suffix are dropped:
                                       // D:/clips/my.film.mkv gives my.film.
                                       if (OutputEdit->text().isEmpty())
                                           OutputEdit->setText(QFileInfo(file).completeBaseName());
                                   });
    ToolFormParts::PickFileOnClick(this, AudioBtn, QStringLiteral("Audio File"), AudioFilter,
                                   [this](const QString &file) { AudioEdit->setText(file); });
    connect(StartBtn, &QPushButton::clicked, this, &TDubForm::StartBtnClick);
    connect(StopBtn, &QPushButton::clicked, this, &TDubForm::StopBtnClick);
    PosTimer.setInterval(500);
    connect(&PosTimer, &QTimer::timeout, this, [this] {
        // The check keeps a late tick from replacing the label text once the run has ended.
        if (FTool.IsRunning())
            ProgressLabel->setText(FTool.ConsoleOutput());
    });
    connect(&FTool, &TDubTool::finished, this, &TDubForm::RunFinished);
    SetLocked(false);
}

TDubForm::~TDubForm() = default;

void TDubForm::StartBtnClick() {
    TDubRequest request;
    request.Video = VideoEdit->text();
    request.Audio = AudioEdit->text();
    request.OutputName = OutputEdit->text();
    request.Container = ContainerList->currentIndex();
    ProgressLabel->setText(QStringLiteral("Output"));
    // Locking waits for a successful start: after a refused one there is no run whose end would
    // unlock the inputs.
    if (!FTool.Start(request))
        return;
    SetLocked(true);
    PosTimer.start();
}

void TDubForm::StopBtnClick() {
    FTool.Stop();
}

// Start and Stop are enabled in turn, so a second run can't be started from the window's buttons
// while one is going.
void TDubForm::SetLocked(bool locked) {
    for (QWidget *w : std::initializer_list<QWidget *>{StartBtn, VideoEdit, VideoBtn, AudioEdit,
                                                       AudioBtn, OutputEdit, ContainerList})
        w->setEnabled(!locked);
    StopBtn->setEnabled(locked);
}

void TDubForm::RunFinished() {
    PosTimer.stop();
    ProgressLabel->setText(QStringLiteral("Output"));
    SetLocked(false);
    raise();
    activateWindow();
}

void TDubForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored, and the entered paths must survive those. They also stay while a run is going,
    // since they describe it. The container choice is not cleared at all.
    if (event->spontaneous() || FTool.IsRunning())
        return;
    VideoEdit->clear();
    AudioEdit->clear();
    OutputEdit->clear();
    ProgressLabel->setText(QStringLiteral("Output"));
}

void TDubForm::closeEvent(QCloseEvent *event) {
    // Closing the window asks a run to stop; the close itself is not held back for it.
    FTool.Stop();
    QDialog::closeEvent(event);
}
