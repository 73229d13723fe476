/*
 * Builds a small frameless window with a text, a bar and an Abort button, whose click is passed on
 * as abortClicked. The form neither stops anything nor hides itself; that is left to whoever
 * receives the signal.
 */
#include "videoaddingform.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TVideoAddingForm::TVideoAddingForm(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("VideoAddingForm"));
    setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(this);
    InfoLabel = new QLabel(QStringLiteral("Please wait..."), this);
    InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    VideoAddBar = new QProgressBar(this);
    VideoAddBar->setObjectName(QStringLiteral("VideoAddBar"));
    VideoAddBar->setTextVisible(false);
    AbortVideoAddBtn = new QPushButton(QStringLiteral("Abort"), this);
    AbortVideoAddBtn->setObjectName(QStringLiteral("AbortVideoAddBtn"));
    layout->addWidget(InfoLabel);
    layout->addWidget(VideoAddBar);
    layout->addWidget(AbortVideoAddBtn, 0, Qt::AlignRight);
    resize(420, 110);
    connect(AbortVideoAddBtn, &QPushButton::clicked, this, &TVideoAddingForm::abortClicked);
}

void TVideoAddingForm::SetInfo(const QString &text) {
    InfoLabel->setText(text);
}

void TVideoAddingForm::SetBusy(bool busy) {
    // Qt draws a moving bar when minimum and maximum are both 0; with 0 to 100 it is a plain bar,
    // here empty.
    VideoAddBar->setRange(0, busy ? 0 : 100);
    VideoAddBar->setValue(0);
}
