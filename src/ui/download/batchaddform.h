#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// "Batch add": many links, or many playlist or user pages, one per line.
class TBatchAddForm : public QDialog {
    Q_OBJECT
public:
    enum TMode { singlelink, playlist };

    explicit TBatchAddForm(QWidget *parent = nullptr);

    // Empties the box and shows the window (without waiting for it).
    void ShowFor(TMode mode);
    TMode PMode = singlelink;

    QPlainTextEdit *LinksList = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    void OkBtnClick();

signals:
    void linksChosen(const QStringList &lines, bool singleLink);
};
