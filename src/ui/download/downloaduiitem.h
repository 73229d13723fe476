#pragma once

#include <QFrame>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
struct TDownloadItem;

// One row of the download list on screen: thumbnail, link, file name, the format
// and subtitle choosers, the state text and bar, and "Remove". The row knows its
// position; its signals carry it.
class TDownloadUIItem : public QFrame {
    Q_OBJECT
public:
    static constexpr int RowHeight = 141;

    TDownloadUIItem(const TDownloadItem &item, int index, QWidget *parent = nullptr);

    int Index() const { return FIndex; }
    void SetIndex(int index) { FIndex = index; }
    void ResetProgressLabel();
    void SetProgress(const QString &text, int percent);
    void Disable() { SetControlsEnabled(false); }
    void Enable() { SetControlsEnabled(true); }

    QLabel *PrevievImg = nullptr;
    QLabel *LinkLabel = nullptr;
    QLabel *FileNameLabel = nullptr;
    QComboBox *FormatList = nullptr;
    QComboBox *SubtitleList = nullptr;
    QLabel *ProgressLabel = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QPushButton *DeleteButton = nullptr;
    // The whole link and file name (the labels show them shortened to fit).
    QString Link() const { return FLink; }
    QString FileName() const { return FFileName; }

signals:
    void removeClicked(int index);
    void formatChanged(int index, int formatIndex);
    void subtitleChanged(int index, int subIndex);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void SetControlsEnabled(bool on);
    // Long texts are cut in the middle so the bar and "Remove" stay in sight.
    void ElideTexts();
    QString FLink;
    QString FFileName;
    int FIndex = 0;
};
