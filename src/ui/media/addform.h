#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The adding progress window: "Adding files please wait..." or the name of the file
// being added, and Abort. Abort (or closing the window) asks the running adding to
// stop; the owner connects abortRequested.
class TAddForm : public QDialog {
    Q_OBJECT
public:
    explicit TAddForm(QWidget *parent = nullptr);

    void ShowFile(const QString &path);
    void ResetText();

    QLabel *FileLabel = nullptr;
    QPushButton *AbortBtn = nullptr;

signals:
    void abortRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
};
