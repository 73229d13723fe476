#include "dubform.h"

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
const QString VideoFilter = QStringLiteral(
    "Video Files|*.flv;*.m2v;*.avi;*.mkv;*.mpeg;*.mpg;*.mov;*.wmv;*.mp4;*.m4v;*.dat;*.vob;*.rmvb;"
    "*.mts;*.mxf");
const QString AudioFilter = QStringLiteral(
    "Audio Files|*.mp3;*.wav;*.aac;*.m4a;*.m4b;*.ac3;*.ogg;*.flac;*.mp2;*.opus;*.spx");
} // namespace

TDubForm::TDubForm(const TToolEnvironment &env, QWidget *parent) : QDialog(parent), FTool(env) {
    setObjectName(QStringLiteral("DubForm"));
    setWindowTitle(QStringLiteral("Dub"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    auto row = [&](int r, const QString &label, const QString &name, QLineEdit *&edit,
                   QPushButton **button, const QString &buttonName) {
        grid->addWidget(new QLabel(label, this), r, 0);
        edit = new QLineEdit(this);
        edit->setObjectName(name);
        grid->addWidget(edit, r, 1);
        if (button) {
            *button = new QPushButton(QStringLiteral("..."), this);
            (*button)->setObjectName(buttonName);
            grid->addWidget(*button, r, 2);
        }
    };
    row(0, QStringLiteral("Video File:"), QStringLiteral("VideoEdit"), VideoEdit, &VideoBtn,
        QStringLiteral("VideoBtn"));
    row(1, QStringLiteral("Audio File:"), QStringLiteral("AudioEdit"), AudioEdit, &AudioBtn,
        QStringLiteral("AudioBtn"));
    row(2, QStringLiteral("Output File:"), QStringLiteral("OutputEdit"), OutputEdit, nullptr,
        QString());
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
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    StartBtn = new QPushButton(QStringLiteral("Start"), this);
    StartBtn->setObjectName(QStringLiteral("StartBtn"));
    StopBtn = new QPushButton(QStringLiteral("Stop"), this);
    StopBtn->setObjectName(QStringLiteral("StopBtn"));
    buttons->addWidget(StartBtn);
    buttons->addWidget(StopBtn);
    layout->addLayout(buttons);
    resize(500, 200);

    connect(VideoBtn, &QPushButton::clicked, this, [this] {
        Services::ui().chooseOpenFiles(this, QStringLiteral("Video File"), QString(), VideoFilter,
                                       [this](const QStringList &files) {
                                           if (files.isEmpty())
                                               return;
                                           VideoEdit->setText(files.first());
                                           if (OutputEdit->text().isEmpty())
                                               OutputEdit->setText(
                                                   QFileInfo(files.first()).completeBaseName());
                                       });
    });
    connect(AudioBtn, &QPushButton::clicked, this, [this] {
        Services::ui().chooseOpenFiles(this, QStringLiteral("Audio File"), QString(), AudioFilter,
                                       [this](const QStringList &files) {
                                           if (!files.isEmpty())
                                               AudioEdit->setText(files.first());
                                       });
    });
    connect(StartBtn, &QPushButton::clicked, this, &TDubForm::StartBtnClick);
    connect(StopBtn, &QPushButton::clicked, this, &TDubForm::StopBtnClick);
    PosTimer.setInterval(500);
    connect(&PosTimer, &QTimer::timeout, this, [this] {
        if (FTool.IsRunning())
            ProgressLabel->setText(FTool.Run().ConsoleOutput());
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
    if (!FTool.Start(request))
        return;
    SetLocked(true);
    PosTimer.start();
}

void TDubForm::StopBtnClick() {
    FTool.Stop();
}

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
    if (event->spontaneous() || FTool.IsRunning())
        return;
    VideoEdit->clear();
    AudioEdit->clear();
    OutputEdit->clear();
    ProgressLabel->setText(QStringLiteral("Output"));
}

void TDubForm::closeEvent(QCloseEvent *event) {
    FTool.Stop();
    QDialog::closeEvent(event);
}
