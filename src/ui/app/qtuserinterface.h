#pragma once

#include "app/userinterface.h"

#include <QPointer>

class QWidget;
class TMainForm;

// The windowed user: message boxes, questions, file dialogs and input boxes, and
// tray notices through the main window's tray icon. Without a tray a notice is a
// message. Every box and dialog is opened (modal to its window) and the call returns
// at once; the answer comes when the user closes it. No event loop of its own runs.
class TQtUserInterface : public TUserInterface {
public:
    void setMainForm(TMainForm *form);

    void showMessage(const QString &caption, const QString &text, TMsgKind kind) override;
    void ask(QObject *context, const QString &caption, const QString &text, TButtons buttons,
             TMsgKind kind, TAnswerHandler done) override;
    void trayNotice(const QString &title, const QString &text, TMsgKind kind) override;
    void chooseOpenFiles(QObject *context, const QString &caption, const QString &startDir,
                         const QString &filter, TFilesHandler done) override;
    void chooseSaveFile(QObject *context, const QString &caption, const QString &proposedPath,
                        const QString &filter, const QString &defaultSuffix,
                        TPathHandler done) override;
    void chooseFolder(QObject *context, const QString &caption, const QString &startDir,
                      TPathHandler done) override;
    void askText(QObject *context, const QString &caption, const QString &label,
                 const QString &value, TTextHandler done) override;

    // "Text Files|*.txt|All Files|*.*" becomes "Text Files (*.txt);;All Files (*.*)";
    // a filter already in the ";;" form is kept.
    static QString DialogFilter(const QString &filter);

private:
    QWidget *dialogParent() const;
    QPointer<TMainForm> FMainForm;
};
