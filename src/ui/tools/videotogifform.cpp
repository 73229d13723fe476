/*
 * Lets the user pick a video, a stretch of it and the GIF options, and passes them to the
 * conversion tool. SetSource reads the length and sets up both sliders; moving either one goes
 * through its clamp and then UpdateStretch, which keeps FStart, FEnd and FDuration in step with
 * the bars. StartBtnClick sends the edits and that stretch, locks the window and starts polling,
 * and RunFinished undoes this. The options are loaded once on construction and saved when the
 * window closes, which is refused while a run is going.
 */
#include "videotogifform.h"

#include "toolformparts.h"
#include "tools/gifcommands.h"

#include "app/services.h"
#include "app/userinterface.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <climits>

namespace {
// The validator keeps typed input to whole numbers from 0 to 999999, so letters and a minus sign
// are rejected. An edit can still be left empty, so code reading its text must expect that.
QLineEdit *numberEdit(const QString &name, QWidget *parent) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setValidator(new QIntValidator(0, 999999, edit));
    edit->setMaximumWidth(90);
    return edit;
}

QLineEdit *readOnlyEdit(const QString &name, QWidget *parent) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    return edit;
}
} // namespace

TVideoToGIFForm::TVideoToGIFForm(const TToolEnvironment &env, QWidget *parent)
    : QDialog(parent), FEnv(env), FTool(env) {
    setObjectName(QStringLiteral("VideoToGIFForm"));
    setWindowTitle(QStringLiteral("Video to GIF"));
    // The controls must exist before LoadValues fills them. SetLocked follows later because it
    // reads the loaded aspect choice, and it also hides the progress bar until a run starts.
    BuildControls();
    LoadValues();
    PosTimer.setInterval(500);
    connect(&PosTimer, &QTimer::timeout, this, &TVideoToGIFForm::PosTimerTimer);
    connect(&FTool, &TVideoToGif::finished, this, &TVideoToGIFForm::RunFinished);
    SetLocked(false);
}

TVideoToGIFForm::~TVideoToGIFForm() = default;

void TVideoToGIFForm::BuildControls() {
    auto *layout = new QVBoxLayout(this);
    auto *files = new QGridLayout;
    ToolFormParts::AddPathRow(this, files, 0, QStringLiteral("Source:"),
                              QStringLiteral("SourceEdit"), SourceEdit, 1, &SourceBtn,
                              QStringLiteral("SourceBtn"));
    ToolFormParts::AddPathRow(this, files, 1, QStringLiteral("Destination:"),
                              QStringLiteral("DestEdit"), DestEdit, 1, &DestBtn,
                              QStringLiteral("DestBtn"));
    layout->addLayout(files);

    auto *options = new QGridLayout;
    WidthEdit = numberEdit(QStringLiteral("WidthEdit"), this);
    HeightEdit = numberEdit(QStringLiteral("HeightEdit"), this);
    KeepAspectBtn = new QCheckBox(QStringLiteral("Keep aspect ratio"), this);
    KeepAspectBtn->setObjectName(QStringLiteral("KeepAspectBtn"));
    MemoryEdit = numberEdit(QStringLiteral("MemoryEdit"), this);
    DelayEdit = numberEdit(QStringLiteral("DelayEdit"), this);
    FPSEdit = numberEdit(QStringLiteral("FPSEdit"), this);
    options->addWidget(new QLabel(QStringLiteral("Width:"), this), 0, 0);
    options->addWidget(WidthEdit, 0, 1);
    options->addWidget(new QLabel(QStringLiteral("Height:"), this), 0, 2);
    options->addWidget(HeightEdit, 0, 3);
    options->addWidget(KeepAspectBtn, 0, 4);
    options->addWidget(new QLabel(QStringLiteral("Max Memory Usage (MB):"), this), 1, 0, 1, 3);
    options->addWidget(MemoryEdit, 1, 3);
    options->addWidget(new QLabel(QStringLiteral("Delay between GIF frames (ms):"), this), 2, 0, 1,
                       3);
    options->addWidget(DelayEdit, 2, 3);
    options->addWidget(
        new QLabel(QStringLiteral("Number of frames per second to be extracted from video:"), this),
        3, 0, 1, 3);
    options->addWidget(FPSEdit, 3, 3);
    options->setColumnStretch(5, 1);
    layout->addLayout(options);

    auto *stretch = new QGroupBox(this);
    auto *grid = new QGridLayout(stretch);
    StartBar = new QSlider(Qt::Horizontal, this);
    StartBar->setObjectName(QStringLiteral("StartBar"));
    EndBar = new QSlider(Qt::Horizontal, this);
    EndBar->setObjectName(QStringLiteral("EndBar"));
    // With a range of 0 to 0 the sliders can't be moved until SetSource gives them a length.
    for (QSlider *bar : {StartBar, EndBar})
        bar->setRange(0, 0);
    StartEdit = readOnlyEdit(QStringLiteral("StartEdit"), this);
    EndEdit = readOnlyEdit(QStringLiteral("EndEdit"), this);
    DurationEdit = readOnlyEdit(QStringLiteral("DurationEdit"), this);
    grid->addWidget(new QLabel(QStringLiteral("Start:"), this), 0, 0);
    grid->addWidget(StartBar, 0, 1);
    grid->addWidget(StartEdit, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("End:"), this), 1, 0);
    grid->addWidget(EndBar, 1, 1);
    grid->addWidget(EndEdit, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Duration of selected part:"), this), 2, 0, 1, 2,
                    Qt::AlignRight);
    grid->addWidget(DurationEdit, 2, 2);
    grid->setColumnStretch(1, 1);
    layout->addWidget(stretch);
    for (QLineEdit *e : {StartEdit, EndEdit, DurationEdit})
        e->setText(GifCommands::TimeText(0));

    auto *console = new QHBoxLayout;
    ConsoleEdit = readOnlyEdit(QStringLiteral("ConsoleEdit"), this);
    console->addWidget(new QLabel(QStringLiteral("FFMpeg:"), this));
    console->addWidget(ConsoleEdit, 1);
    layout->addLayout(console);
    InfoEdit = new QLabel(this);
    InfoEdit->setObjectName(QStringLiteral("InfoEdit"));
    layout->addWidget(InfoEdit);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 0); // running bar
    layout->addWidget(ProgressBar1);

    ToolFormParts::AddStartStopRow(this, layout, StartBtn, StopBtn);
    resize(560, 420);

    // The folder is worked out from the source edit at click time: with D:/clips/a.mp4 entered,
    // the dialog is given D:/clips.
    ToolFormParts::PickFileOnClick(
        this, SourceBtn, QStringLiteral("Source"), ToolFormParts::VideoFilter(),
        [this](const QString &file) { SetSource(file); },
        [this] { return QFileInfo(SourceEdit->text()).absolutePath(); });
    connect(DestBtn, &QPushButton::clicked, this, [this] {
        Services::ui().chooseSaveFile(this, QStringLiteral("Destination"), DestEdit->text(),
                                      QStringLiteral("GIF|*.gif"), QStringLiteral(".gif"),
                                      [this](const QString &file) {
                                          // An empty name leaves the destination as it was.
                                          if (!file.isEmpty())
                                              DestEdit->setText(file);
                                      });
    });
    connect(StartBar, &QSlider::valueChanged, this, &TVideoToGIFForm::StartBarChange);
    connect(EndBar, &QSlider::valueChanged, this, &TVideoToGIFForm::EndBarChange);
    connect(KeepAspectBtn, &QCheckBox::toggled, this, &TVideoToGIFForm::KeepAspectBtnClick);
    connect(StartBtn, &QPushButton::clicked, this, &TVideoToGIFForm::StartBtnClick);
    connect(StopBtn, &QPushButton::clicked, this, &TVideoToGIFForm::StopBtnClick);
}

void TVideoToGIFForm::LoadValues() {
    TGifSettings v;
    // Without a settings path the edits show the values that a new TGifSettings holds, and
    // SaveValues writes nothing.
    if (!FEnv.InfoDatPath.isEmpty())
        v.Load(FEnv.InfoDatPath);
    WidthEdit->setText(v.Width);
    HeightEdit->setText(v.Height);
    KeepAspectBtn->setChecked(v.KeepAspect);
    MemoryEdit->setText(v.Memory);
    DelayEdit->setText(v.Delay);
    FPSEdit->setText(v.Fps);
    // setChecked emits toggled only when the state changes, so loading an unchanged value would
    // not reach KeepAspectBtnClick; the height edit is therefore set directly.
    HeightEdit->setEnabled(!v.KeepAspect);
}

void TVideoToGIFForm::SaveValues() {
    if (FEnv.InfoDatPath.isEmpty())
        return;
    TGifSettings v;
    v.Width = WidthEdit->text();
    v.Height = HeightEdit->text();
    v.KeepAspect = KeepAspectBtn->isChecked();
    v.Memory = MemoryEdit->text();
    v.Delay = DelayEdit->text();
    v.Fps = FPSEdit->text();
    v.Save(FEnv.InfoDatPath);
}

void TVideoToGIFForm::SetSource(const QString &path) {
    SourceEdit->setText(path);
    setWindowTitle(QStringLiteral("Reading file duration..."));
    // The window takes no input while the length is being read, and the title tells the user why.
    setEnabled(false);
    // Sliders work in int, so the length in milliseconds is held between 0 and INT_MAX, which is
    // about 24.8 days. A negative result becomes 0 and leaves an empty stretch.
    const qint64 length = qBound(qint64(0), TVideoToGif::ReadDurationMs(path), qint64(INT_MAX));
    FDuration = length;
    FStart = 0;
    FEnd = length;
    // Changing ranges and values would emit valueChanged and run the clamps while one bar still
    // belongs to the previous video. With the signals blocked, the members and the three time
    // texts have to be set by hand here: a length of 90000 gives start 0, end 90000 and duration
    // 90000.
    const QSignalBlocker a(StartBar), b(EndBar);
    StartBar->setRange(0, int(length));
    EndBar->setRange(0, int(length));
    StartBar->setValue(0);
    EndBar->setValue(int(length));
    StartEdit->setText(GifCommands::TimeText(0));
    EndEdit->setText(GifCommands::TimeText(length));
    DurationEdit->setText(GifCommands::TimeText(length));
    // Each new source replaces the destination, including one the user has chosen.
    DestEdit->setText(GifCommands::ProposedDestination(path));
    setWindowTitle(QStringLiteral("Video to GIF"));
    // Qt keeps controls that were disabled on their own, such as the height edit with the aspect
    // ratio kept, disabled when the window is enabled again.
    setEnabled(true);
}

void TVideoToGIFForm::StartBarChange(int position) {
    // The end bar's value limits the start. If the clamp answers 4000 for a position of 5000, the
    // bar is moved back to 4000 with its signals blocked, so that this slot is not entered again;
    // qMax keeps the result from going below the bar's minimum of 0.
    const qint64 clamped = GifCommands::ClampStart(position, EndBar->value());
    if (clamped != position) {
        const QSignalBlocker block(StartBar);
        StartBar->setValue(int(qMax(qint64(0), clamped)));
    } else {
        StartEdit->setText(GifCommands::TimeText(position));
    }
    UpdateStretch();
}

void TVideoToGIFForm::EndBarChange(int position) {
    // The same rule seen from the other side: the start bar's value limits the end, and qMin keeps
    // the corrected position within the length of the video.
    const qint64 clamped = GifCommands::ClampEnd(position, StartBar->value());
    if (clamped != position) {
        const QSignalBlocker block(EndBar);
        EndBar->setValue(int(qMin(qint64(EndBar->maximum()), clamped)));
    } else {
        EndEdit->setText(GifCommands::TimeText(position));
    }
    UpdateStretch();
}

// Reads the bars instead of taking the slot's position, because the clamp may just have moved one.
// With the bars at 2000 and 7500 the duration becomes 5500.
void TVideoToGIFForm::UpdateStretch() {
    FStart = StartBar->value();
    FEnd = EndBar->value();
    StartEdit->setText(GifCommands::TimeText(FStart));
    EndEdit->setText(GifCommands::TimeText(FEnd));
    FDuration = FEnd - FStart;
    DurationEdit->setText(GifCommands::TimeText(FDuration));
}

void TVideoToGIFForm::KeepAspectBtnClick() {
    HeightEdit->setEnabled(!KeepAspectBtn->isChecked());
}

void TVideoToGIFForm::StartBtnClick() {
    TGifRequest request;
    request.Source = SourceEdit->text();
    request.Dest = DestEdit->text();
    request.Values.Width = WidthEdit->text();
    request.Values.Height = HeightEdit->text();
    request.Values.KeepAspect = KeepAspectBtn->isChecked();
    request.Values.Memory = MemoryEdit->text();
    request.Values.Delay = DelayEdit->text();
    request.Values.Fps = FPSEdit->text();
    // The stretch comes from the members that the sliders maintain, in milliseconds; the time
    // edits are only its display.
    request.StartMs = FStart;
    request.EndMs = FEnd;
    // After a refused start the window stays editable and no polling begins.
    if (!FTool.Start(request))
        return;
    SetLocked(true);
    PosTimer.start();
}

void TVideoToGIFForm::StopBtnClick() {
    FTool.Stop();
}

void TVideoToGIFForm::SetLocked(bool locked) {
    for (QWidget *w : std::initializer_list<QWidget *>{
             SourceEdit, SourceBtn, DestEdit, DestBtn, WidthEdit, MemoryEdit, DelayEdit, FPSEdit,
             StartBar, EndBar, StartEdit, EndEdit, DurationEdit, StartBtn, KeepAspectBtn})
        w->setEnabled(!locked);
    // The height edit has two conditions and is left out of the list above: after a run it must
    // stay disabled when the aspect ratio is kept.
    HeightEdit->setEnabled(!locked && !KeepAspectBtn->isChecked());
    StopBtn->setEnabled(locked);
    ProgressBar1->setVisible(locked);
    // The console and info texts belong to a run, so they are emptied on unlocking and stay
    // visible while it lasts.
    if (!locked) {
        ConsoleEdit->clear();
        InfoEdit->clear();
    }
}

void TVideoToGIFForm::PosTimerTimer() {
    // A tick that comes after the run has ended must not fill the texts again.
    if (!FTool.IsRunning())
        return;
    ConsoleEdit->setText(FTool.ConsoleOutput());
    // Until there is progress to show, the info stands alone, without a trailing colon.
    const QString progress = FTool.ProgressText();
    InfoEdit->setText(progress.isEmpty() ? FTool.Info()
                                         : FTool.Info() + QStringLiteral(": ") + progress);
}

void TVideoToGIFForm::RunFinished() {
    // Polling stops before SetLocked clears the texts it writes to.
    PosTimer.stop();
    SetLocked(false);
    raise();
    activateWindow();
}

void TVideoToGIFForm::closeEvent(QCloseEvent *event) {
    // A close is refused during a run; the user has to stop the run or wait for it to end.
    if (FTool.IsRunning()) {
        event->ignore();
        return;
    }
    SaveValues();
    QDialog::closeEvent(event);
}

// QDialog's own close handling also goes through reject and so arrives here, which means a normal
// close saves the same values twice. Returning without calling the base leaves the window open.
void TVideoToGIFForm::done(int result) {
    // Escape closes the window too, under the same rule.
    if (FTool.IsRunning())
        return;
    SaveValues();
    QDialog::done(result);
}
