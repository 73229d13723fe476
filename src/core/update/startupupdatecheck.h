#pragma once

#include "updatechecker.h"

#include <QObject>
#include <QString>

// The check made when the main window is first shown with "Check updates on
// startup" on: fetch the version file named by the branding values and, when it
// announces a newer version, ask the user and open the download page on Yes.
// Failures produce no question and no message.
class TStartupUpdateCheck : public QObject {
    Q_OBJECT
public:
    struct TValues {
        bool Enabled = false;        // the "Update" setting
        QString HomePageLink;        // branding HelpHomePageLink
        QString CheckForUpdatesLink; // branding HelpCheckForUpdatesLink
        QString Title;               // application title
    };

    explicit TStartupUpdateCheck(QObject *parent = nullptr);

    // Starts the fetch when enabled and the address is usable; returns whether a
    // request was made. Never waits.
    bool Start(const TValues &values);
    TUpdateChecker &Checker() { return FChecker; }

signals:
    // The check ended (with or without a question); for observers.
    void done(bool asked);

private:
    void Checked(bool newer);

    TUpdateChecker FChecker;
    TValues FValues;
};
