#pragma once

#include "app/userinterface.h"

#include <QPointer>

class QWidget;
class TMainForm;

// The windowed user: message boxes, questions, file dialogs and input boxes, and
// tray notices through the main window's tray icon. Without a tray a notice is a
// message that does not block.
class TQtUserInterface : public TUserInterface {
public:
    void setMainForm(TMainForm *form);

    void showMessage(const QString &caption, const QString &text, TMsgKind kind) override;
    TAnswer ask(const QString &caption, const QString &text, TButtons buttons,
                TMsgKind kind) override;
    void trayNotice(const QString &title, const QString &text, TMsgKind kind) override;
    QStringList chooseOpenFiles(const QString &caption, const QString &startDir,
                                const QString &filter) override;
    QString chooseSaveFile(const QString &caption, const QString &proposedPath,
                           const QString &filter, const QString &defaultSuffix) override;
    QString chooseFolder(const QString &caption, const QString &startDir) override;
    QString askText(const QString &caption, const QString &label, const QString &value,
                    bool *ok) override;

    // "Text Files|*.txt|All Files|*.*" becomes "Text Files (*.txt);;All Files (*.*)";
    // a filter already in the ";;" form is kept.
    static QString DialogFilter(const QString &filter);

private:
    QWidget *dialogParent() const;
    QPointer<TMainForm> FMainForm;
};
