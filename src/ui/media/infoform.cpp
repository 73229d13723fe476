/*
 * Fills a read-only Field/Value table from MediaInfo's text report of one file and can write that
 * report to disk. ShowFile keeps both the report and the path: saving works from the kept text and
 * not from the table, and the path only supplies the proposed file name. When the dialog finishes,
 * rows and report are emptied, so ShowFile has to run again before the next showing.
 */
#include "infoform.h"

#include "app/services.h"
#include "app/userinterface.h"
#include "external/mediainfo.h"
#include "media/informreport.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TInfoForm::TInfoForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("InfoForm"));
    setWindowTitle(QStringLiteral("Properties"));
    InfoList = new QTableWidget(0, 2, this);
    InfoList->setObjectName(QStringLiteral("InfoList"));
    InfoList->setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Value")});
    InfoList->verticalHeader()->setVisible(false);
    InfoList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    InfoList->setSelectionBehavior(QAbstractItemView::SelectRows);
    InfoList->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    InfoList->horizontalHeader()->setStretchLastSection(true);
    InfoList->verticalHeader()->setDefaultSectionSize(InfoList->fontMetrics().height() + 6);
    SaveBtn = new QPushButton(QStringLiteral("Save"), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    connect(SaveBtn, &QPushButton::clicked, this, &TInfoForm::SaveBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(this, &QDialog::finished, this, &TInfoForm::Clear);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SaveBtn);
    buttons->addWidget(CloseBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(InfoList, 1);
    layout->addLayout(buttons);
    resize(620, 560);
}

bool TInfoForm::ShowFile(const QString &path) {
    Clear();
    FPath = path;
    FReport = TMediaInfoLib::informReport(path);
    const auto rows = InformReportRows(FReport);
    InfoList->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        auto *field = new QTableWidgetItem(rows[i].first);
        // A row without a value has its field name set in bold, which sets it apart from the
        // Field/Value pairs around it.
        if (rows[i].second.isEmpty()) {
            QFont bold = field->font();
            bold.setBold(true);
            field->setFont(bold);
        }
        // The table takes ownership of the items, and setRowCount(0) in Clear deletes them.
        InfoList->setItem(i, 0, field);
        InfoList->setItem(i, 1, new QTableWidgetItem(rows[i].second));
    }
    SaveBtn->setEnabled(!FReport.isEmpty());
    return !FReport.isEmpty();
}

void TInfoForm::Clear() {
    InfoList->setRowCount(0);
    FReport.clear();
}

bool TInfoForm::SaveReport(const QString &path) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QString text = FReport;
    // QIODevice::Text writes each \n as the platform's line end, so on Windows a kept \r\n would
    // come out as \r\r\n.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    file.write(text.toUtf8());
    return file.error() == QFileDevice::NoError;
}

void TInfoForm::SaveBtnClick() {
    // completeBaseName cuts only the last suffix: for "clip.part1.mkv" the proposal is
    // "clip.part1.txt".
    const QString proposed = QFileInfo(FPath).completeBaseName() + QStringLiteral(".txt");
    Services::ui().chooseSaveFile(
        this, QStringLiteral("Save"), proposed, QStringLiteral("Text Files|*.txt"),
        QStringLiteral("txt"), [this](const QString &target) {
            // An empty target means that no file was chosen; nothing is written and no message
            // appears.
            if (target.isEmpty())
                return;
            if (!SaveReport(target))
                Services::ui().showMessage(QStringLiteral("Error"),
                                           QStringLiteral("Cannot write ") + target,
                                           TMsgKind::Error);
        });
}
