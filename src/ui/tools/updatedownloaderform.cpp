/*
 * Runs the downloader's own update and mirrors it in a window: the lines it prints go to the memo
 * as they are read, and the label tells the state. ShowAndRun both opens the window and starts the
 * run, so opening it again after a finished run starts another. Closing the window stops the
 * update.
 */
#include "updatedownloaderform.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TUpdateDownloaderForm::TUpdateDownloaderForm(const QString &youtubeDlPath, QWidget *parent)
    : QDialog(parent), FUpdate(youtubeDlPath) {
    setObjectName(QStringLiteral("UpdateDownloaderForm"));
    setWindowTitle(QStringLiteral("Update video downloader"));
    auto *layout = new QVBoxLayout(this);
    StateLabel = new QLabel(this);
    StateLabel->setObjectName(QStringLiteral("StateLabel"));
    layout->addWidget(StateLabel);
    OutputMemo = new QPlainTextEdit(this);
    OutputMemo->setObjectName(QStringLiteral("OutputMemo"));
    OutputMemo->setReadOnly(true);
    OutputMemo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    OutputMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    layout->addWidget(OutputMemo, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    buttons->addWidget(CloseBtn);
    layout->addLayout(buttons);
    resize(620, 300);

    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::close);
    connect(&FUpdate, &TDownloaderUpdate::lineRead, this,
            [this](const QString &line) { OutputMemo->appendPlainText(line); });
    // Zero counts as success; another code, such as 1, gives the failure text, and the printed
    // lines stay in the memo beside it.
    connect(&FUpdate, &TDownloaderUpdate::finished, this, [this](int code) {
        StateLabel->setText(code == 0 ? QStringLiteral("youtube-dl has finished.")
                                      : QStringLiteral("youtube-dl could not update itself."));
    });
}

TUpdateDownloaderForm::~TUpdateDownloaderForm() = default;

void TUpdateDownloaderForm::ShowAndRun() {
    show();
    raise();
    activateWindow();
    // With a run still going the window is only brought forward; going on would wipe the output
    // shown so far.
    if (FUpdate.IsRunning())
        return;
    OutputMemo->clear();
    // The command line is added before Start so that it stands above the lines read from the
    // process.
    OutputMemo->appendPlainText(FUpdate.Program() + QStringLiteral(" -U"));
    if (FUpdate.Start())
        StateLabel->setText(QStringLiteral("Updating youtube-dl..."));
    else
        StateLabel->setText(QStringLiteral("youtube-dl could not be started."));
}

void TUpdateDownloaderForm::closeEvent(QCloseEvent *event) {
    FUpdate.Stop();
    QDialog::closeEvent(event);
}
