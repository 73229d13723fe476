#pragma once

#include <QString>
#include <QStringList>

// Everything the program asks of the user or tells the user goes through here:
// message boxes, questions, tray notices and file dialogs. The windows provide the
// real one; headless runs and tests provide their own.
enum class TMsgKind { Information, Warning, Error, Question };

enum class TAnswer { Ok, Cancel, Yes, No };

enum class TButtons { Ok, OkCancel, YesNo, YesNoCancel };

class TUserInterface {
public:
    virtual ~TUserInterface() = default;

    virtual void showMessage(const QString &caption, const QString &text, TMsgKind kind) = 0;
    virtual TAnswer ask(const QString &caption, const QString &text, TButtons buttons,
                        TMsgKind kind = TMsgKind::Question) = 0;
    virtual void trayNotice(const QString &title, const QString &text, TMsgKind kind) = 0;

    // File dialogs; an empty result (or list) means the user cancelled.
    virtual QStringList chooseOpenFiles(const QString &caption, const QString &startDir,
                                        const QString &filter) = 0;
    virtual QString chooseSaveFile(const QString &caption, const QString &proposedPath,
                                   const QString &filter, const QString &defaultSuffix) = 0;
    virtual QString chooseFolder(const QString &caption, const QString &startDir) = 0;
    // A line of text from the user (input box); ok is false when cancelled.
    virtual QString askText(const QString &caption, const QString &label, const QString &value,
                            bool *ok) = 0;
};

// Used when no window system is wanted: messages go to standard error, questions
// take their default (the first button), dialogs are cancelled.
class TConsoleUserInterface : public TUserInterface {
public:
    void showMessage(const QString &caption, const QString &text, TMsgKind kind) override;
    TAnswer ask(const QString &caption, const QString &text, TButtons buttons,
                TMsgKind kind) override;
    void trayNotice(const QString &title, const QString &text, TMsgKind kind) override;
    QStringList chooseOpenFiles(const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString chooseSaveFile(const QString &, const QString &, const QString &,
                           const QString &) override
    {
        return {};
    }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    QString askText(const QString &, const QString &, const QString &, bool *ok) override
    {
        if (ok)
            *ok = false;
        return {};
    }
};
