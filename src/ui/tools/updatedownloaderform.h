#pragma once

#include "update/downloaderupdate.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QLabel;

// "Update video downloader": runs youtube-dl -U and shows what it prints, so that
// the user sees whether the update worked (or why it did not).
class TUpdateDownloaderForm : public QDialog {
    Q_OBJECT
public:
    explicit TUpdateDownloaderForm(const QString &youtubeDlPath, QWidget *parent = nullptr);
    ~TUpdateDownloaderForm() override;

    // Shows the window and starts the update (unless one is running).
    void ShowAndRun();
    TDownloaderUpdate &Update() { return FUpdate; }

    QLabel *StateLabel = nullptr;
    QPlainTextEdit *OutputMemo = nullptr;
    QPushButton *CloseBtn = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    TDownloaderUpdate FUpdate;
};
