#pragma once

#include "tools/dub.h"

#include <QDialog>
#include <QTimer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The "Dub" window: a video's sound replaced by another audio file, both streams
// copied into the chosen container. The work is done by TDubTool.
class TDubForm : public QDialog {
    Q_OBJECT
public:
    TDubForm(const TToolEnvironment &env, QWidget *parent = nullptr);
    ~TDubForm() override;

    void StartBtnClick();
    void StopBtnClick();
    TDubTool &Tool() { return FTool; }

    QLineEdit *VideoEdit = nullptr;
    QPushButton *VideoBtn = nullptr;
    QLineEdit *AudioEdit = nullptr;
    QPushButton *AudioBtn = nullptr;
    QLineEdit *OutputEdit = nullptr;
    QComboBox *ContainerList = nullptr;
    QLabel *ProgressLabel = nullptr;
    QPushButton *StartBtn = nullptr;
    QPushButton *StopBtn = nullptr;
    QTimer PosTimer;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void SetLocked(bool locked);
    void RunFinished();

    TDubTool FTool;
};
