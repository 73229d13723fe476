#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// The "please wait" strip shown while links are added: what is happening, a bar,
// and Abort. It is application-modal while shown, so only Abort answers.
class TVideoAddingForm : public QWidget {
    Q_OBJECT
public:
    explicit TVideoAddingForm(QWidget *parent = nullptr);

    void SetInfo(const QString &text);
    // A running (marquee) bar while busy, a plain bar otherwise.
    void SetBusy(bool busy);

    QLabel *InfoLabel = nullptr;
    QProgressBar *VideoAddBar = nullptr;
    QPushButton *AbortVideoAddBtn = nullptr;

signals:
    void abortClicked();
};
