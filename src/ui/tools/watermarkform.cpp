#include "watermarkform.h"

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
const QString VideoFilter = QStringLiteral(
    "Video Files|*.flv;*.m2v;*.avi;*.mkv;*.mpeg;*.mpg;*.mov;*.wmv;*.mp4;*.m4v;*.dat;*.vob;*.rmvb;"
    "*.mts;*.mxf");
const QString ImageFilter = QStringLiteral("Image Files|*.jpeg;*.jpg;*.bmp;*.gif;*.png");
} // namespace

TWatermarkForm::TWatermarkForm(const TToolEnvironment &env, QWidget *parent)
    : QDialog(parent), FTool(env) {
    setObjectName(QStringLiteral("WatermarkForm"));
    setWindowTitle(QStringLiteral("Watermark"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    auto pathRow = [&](int row, const QString &label, const QString &name, QLineEdit *&edit,
                       QPushButton **button) {
        grid->addWidget(new QLabel(label, this), row, 0);
        edit = new QLineEdit(this);
        edit->setObjectName(name);
        grid->addWidget(edit, row, 1, 1, 4);
        if (button) {
            *button = new QPushButton(QStringLiteral("..."), this);
            (*button)->setObjectName(name.chopped(4) + QStringLiteral("Btn"));
            grid->addWidget(*button, row, 5);
        }
    };
    pathRow(0, QStringLiteral("Video:"), QStringLiteral("VideoPathEdit"), VideoPathEdit,
            &VideoPathBtn);
    pathRow(1, QStringLiteral("Image:"), QStringLiteral("ImagePathEdit"), ImagePathEdit,
            &ImagePathBtn);
    pathRow(2, QStringLiteral("Output:"), QStringLiteral("OutputEdit"), OutputEdit, nullptr);
    PositionList = new QComboBox(this);
    PositionList->setObjectName(QStringLiteral("PositionList"));
    PositionList->addItems(WatermarkCommands::PositionItems());
    XEdit = new QLineEdit(QStringLiteral("0"), this);
    XEdit->setObjectName(QStringLiteral("XEdit"));
    YEdit = new QLineEdit(QStringLiteral("0"), this);
    YEdit->setObjectName(QStringLiteral("YEdit"));
    for (QLineEdit *e : {XEdit, YEdit}) {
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

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    StartBtn = new QPushButton(QStringLiteral("Start"), this);
    StartBtn->setObjectName(QStringLiteral("StartBtn"));
    StopBtn = new QPushButton(QStringLiteral("Stop"), this);
    StopBtn->setObjectName(QStringLiteral("StopBtn"));
    buttons->addWidget(StartBtn);
    buttons->addWidget(StopBtn);
    layout->addLayout(buttons);
    resize(520, 230);

    connect(VideoPathBtn, &QPushButton::clicked, this, [this] {
        Services::ui().chooseOpenFiles(this, QStringLiteral("Video"), QString(), VideoFilter,
                                       [this](const QStringList &files) {
                                           if (files.isEmpty())
                                               return;
                                           VideoPathEdit->setText(files.first());
                                           if (OutputEdit->text().isEmpty())
                                               OutputEdit->setText(
                                                   QFileInfo(files.first()).fileName());
                                       });
    });
    connect(ImagePathBtn, &QPushButton::clicked, this, [this] {
        Services::ui().chooseOpenFiles(this, QStringLiteral("Image"), QString(), ImageFilter,
                                       [this](const QStringList &files) {
                                           if (!files.isEmpty())
                                               ImagePathEdit->setText(files.first());
                                       });
    });
    connect(PositionList, &QComboBox::currentIndexChanged, this,
            &TWatermarkForm::PositionListChange);
    connect(StartBtn, &QPushButton::clicked, this, &TWatermarkForm::StartBtnClick);
    connect(StopBtn, &QPushButton::clicked, this, &TWatermarkForm::StopBtnClick);
    PosTimer.setInterval(500);
    connect(&PosTimer, &QTimer::timeout, this, &TWatermarkForm::PosTimerTimer);
    connect(&FTool, &TWatermarkTool::finished, this, &TWatermarkForm::RunFinished);
    SetLocked(false);
}

TWatermarkForm::~TWatermarkForm() = default;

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
    PositionListChange(PositionList->currentIndex());
}

void TWatermarkForm::PosTimerTimer() {
    if (!FTool.IsRunning())
        return;
    const int percent = FTool.Percent();
    ProgressBar->setValue(percent);
    ProgressLabel->setText(QString::number(percent) + QLatin1Char('%'));
}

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
