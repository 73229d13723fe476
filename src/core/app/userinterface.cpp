#include "userinterface.h"

#include <cstdio>

void TConsoleUserInterface::showMessage(const QString &caption, const QString &text, TMsgKind)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
}

TAnswer TConsoleUserInterface::ask(const QString &caption, const QString &text, TButtons buttons,
                                   TMsgKind)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    switch (buttons) {
    case TButtons::Ok:
    case TButtons::OkCancel:
        return TAnswer::Ok;
    case TButtons::YesNo:
    case TButtons::YesNoCancel:
        return TAnswer::Yes;
    }
    return TAnswer::Ok;
}

void TConsoleUserInterface::trayNotice(const QString &title, const QString &text, TMsgKind)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
}
