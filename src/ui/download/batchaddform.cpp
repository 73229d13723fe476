/*
 * Takes a block of pasted text and emits it as separate lines. ShowFor sets the mode and opens the
 * window; the OK button then hides it and emits linksChosen, with a flag that tells single links
 * from playlist pages. The form adds nothing itself: the receiver of the signal does that. One
 * form serves both modes, so it is opened through ShowFor.
 */
#include "batchaddform.h"

#include "app/services.h"
#include "app/userinterface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TBatchAddForm::TBatchAddForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("BatchAddForm"));
    setWindowTitle(QStringLiteral("Batch add"));
    setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("One link per line:"), this));
    LinksList = new QPlainTextEdit(this);
    LinksList->setObjectName(QStringLiteral("LinksList"));
    layout->addWidget(LinksList, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    resize(520, 360);
    connect(OkBtn, &QPushButton::clicked, this, &TBatchAddForm::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TBatchAddForm::ShowFor(TMode mode) {
    PMode = mode;
    LinksList->clear();
    show();
    raise();
}

void TBatchAddForm::OkBtnClick() {
    const QString text = LinksList->toPlainText();
    if (text.isEmpty()) {
        Services::ui().showMessage(QStringLiteral("Error"),
                                   QStringLiteral("You need to add links to proceed."),
                                   TMsgKind::Error);
        // The window stays open, so the user can still enter links.
        return;
    }
    // The lines go out as typed, blank ones included: "a", an empty line and "b" give three
    // entries.
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Hidden before the signal, because the receiver starts the adding, which may bring up a
    // window of its own while this one would still block input.
    hide();
    emit linksChosen(lines, PMode == singlelink);
}
