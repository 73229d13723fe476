/*
 * Prints each message, question and notice to standard error as one "caption: text" line, and
 * settles questions without reading any input.
 */
#include "userinterface.h"

#include <cstdio>

void TConsoleUserInterface::showMessage(const QString &caption, const QString &text, TMsgKind) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
}

// The context object can be ignored: done runs before this call returns, so callers must be ready
// for that.
void TConsoleUserInterface::ask(QObject *, const QString &caption, const QString &text,
                                TButtons buttons, TMsgKind, TAnswerHandler done) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    TAnswer answer = TAnswer::Ok;
    switch (buttons) {
    case TButtons::Ok:
    case TButtons::OkCancel:
        answer = TAnswer::Ok;
        break;
    case TButtons::YesNo:
    case TButtons::YesNoCancel:
        answer = TAnswer::Yes;
        break;
    }
    // Calling an empty std::function would throw.
    if (done)
        done(answer);
}

void TConsoleUserInterface::trayNotice(const QString &title, const QString &text, TMsgKind) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
}
