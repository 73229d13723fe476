#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// Everything the program asks of the user or tells the user goes through here:
// message boxes, questions, tray notices and file dialogs. The windows provide the
// real one; headless runs and tests provide their own.
//
// Nothing here waits for the user. A message is shown and the call returns. A
// question or dialog delivers its answer later to `done`, on the UI thread, and only
// while `context` (when given) still exists; the flow that asked goes on there.
// An implementation may answer at once, before the call returns.
enum class TMsgKind { Information, Warning, Error, Question };

enum class TAnswer { Ok, Cancel, Yes, No };

enum class TButtons { Ok, OkCancel, YesNo, YesNoCancel };

using TAnswerHandler = std::function<void(TAnswer)>;
// The chosen files; an empty list means the user cancelled.
using TFilesHandler = std::function<void(const QStringList &)>;
// The chosen file or folder; an empty text means the user cancelled.
using TPathHandler = std::function<void(const QString &)>;
// The text entered; ok is false when the user cancelled.
using TTextHandler = std::function<void(const QString &text, bool ok)>;

class TUserInterface {
public:
    virtual ~TUserInterface() = default;

    virtual void showMessage(const QString &caption, const QString &text, TMsgKind kind) = 0;
    virtual void ask(QObject *context, const QString &caption, const QString &text,
                     TButtons buttons, TMsgKind kind, TAnswerHandler done) = 0;
    virtual void trayNotice(const QString &title, const QString &text, TMsgKind kind) = 0;

    // File dialogs.
    virtual void chooseOpenFiles(QObject *context, const QString &caption, const QString &startDir,
                                 const QString &filter, TFilesHandler done) = 0;
    virtual void chooseSaveFile(QObject *context, const QString &caption,
                                const QString &proposedPath, const QString &filter,
                                const QString &defaultSuffix, TPathHandler done) = 0;
    virtual void chooseFolder(QObject *context, const QString &caption, const QString &startDir,
                              TPathHandler done) = 0;
    // A line of text from the user (input box).
    virtual void askText(QObject *context, const QString &caption, const QString &label,
                         const QString &value, TTextHandler done) = 0;
};

// Used when no window system is wanted: messages go to standard error, questions
// take their default (the first button) at once, dialogs are cancelled at once.
class TConsoleUserInterface : public TUserInterface {
public:
    void showMessage(const QString &caption, const QString &text, TMsgKind kind) override;
    void ask(QObject *context, const QString &caption, const QString &text, TButtons buttons,
             TMsgKind kind, TAnswerHandler done) override;
    void trayNotice(const QString &title, const QString &text, TMsgKind kind) override;
    void chooseOpenFiles(QObject *, const QString &, const QString &, const QString &,
                         TFilesHandler done) override {
        if (done)
            done({});
    }
    void chooseSaveFile(QObject *, const QString &, const QString &, const QString &,
                        const QString &, TPathHandler done) override {
        if (done)
            done({});
    }
    void chooseFolder(QObject *, const QString &, const QString &, TPathHandler done) override {
        if (done)
            done({});
    }
    void askText(QObject *, const QString &, const QString &, const QString &,
                 TTextHandler done) override {
        if (done)
            done({}, false);
    }
};
