#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;
class TBranding;
class TUiShell;

// The About window: icon, title, version, the notice line with the current year,
// the legal notice, "Visit Homepage" and "Close". Shown modally from Help, About.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(const TBranding &branding, QWidget *parent = nullptr);

    // The program's About window, opened modally from Help, About.
    static std::unique_ptr<TAboutForm> CreateFor(const TBranding &branding, TUiShell &shell);

    // Takes the texts from the branding again.
    void ApplyBranding(const TBranding &branding);
    // The notice line for a year: "Copyright © <year> <holder>".
    static QString NoticeLine(int year, const QString &holder);
    static QString LegalNotice();

    void VisitHomepageClick();

    QLabel *IconImage = nullptr;
    QLabel *NameLabel = nullptr;
    QLabel *VersionLabel = nullptr;
    QLabel *CopyrightLabel = nullptr;
    QLabel *LegalLabel = nullptr;
    QPushButton *VisitHomepageBtn = nullptr;
    QPushButton *CloseBtn = nullptr;

private:
    QString FHomePageLink;
};
