#include "addform.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TAddForm::TAddForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AddForm"));
    setWindowTitle(QStringLiteral("Adding files"));
    setWindowModality(Qt::ApplicationModal);
    FileLabel = new QLabel(this);
    FileLabel->setObjectName(QStringLiteral("FileLabel"));
    FileLabel->setMinimumWidth(380);
    FileLabel->setTextFormat(Qt::PlainText);
    auto *busy = new QProgressBar(this);
    busy->setRange(0, 0); // moving bar: the count is not known in advance
    busy->setTextVisible(false);
    AbortBtn = new QPushButton(QStringLiteral("Abort"), this);
    AbortBtn->setObjectName(QStringLiteral("AbortBtn"));
    connect(AbortBtn, &QPushButton::clicked, this, &TAddForm::abortRequested);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(AbortBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FileLabel);
    layout->addWidget(busy);
    layout->addLayout(buttons);
    ResetText();
}

void TAddForm::ResetText() {
    FileLabel->setText(QStringLiteral("Adding files please wait..."));
}

void TAddForm::ShowFile(const QString &path) {
    const QString name = QFileInfo(path).fileName();
    // Long names are shortened in the middle so the window keeps its size.
    FileLabel->setText(
        FileLabel->fontMetrics().elidedText(name, Qt::ElideMiddle, FileLabel->width()));
    FileLabel->setToolTip(path);
}

void TAddForm::closeEvent(QCloseEvent *event) {
    emit abortRequested();
    QDialog::closeEvent(event);
}

void TAddForm::reject() {
    // Escape aborts like the button; the owner closes the window when adding ends.
    emit abortRequested();
}
