#pragma once

#include <QDialog>

class QTableWidget;
class QPushButton;

// "Properties": MediaInfo's short report of one file as Field/Value rows, and Save
// to write the raw report to a text file.
class TInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TInfoForm(QWidget *parent = nullptr);

    // Fills the rows from the file's report; false when nothing could be read.
    bool ShowFile(const QString &path);
    void Clear();
    QString Report() const { return FReport; }
    // Writes the raw report line by line; false when the file cannot be written.
    bool SaveReport(const QString &path) const;

    QTableWidget *InfoList = nullptr;
    QPushButton *SaveBtn = nullptr;
    QPushButton *CloseBtn = nullptr;

private:
    void SaveBtnClick();
    QString FReport;
    QString FPath;
};
