/*
 * Hands out process-wide services through pointers it does not own, so an installed object must
 * outlive its use; setting null brings back the built-in fallback.
 */
#include "services.h"

#include "desktop.h"
#include "logs/logs.h"
#include "userinterface.h"

namespace {
TUserInterface *g_ui = nullptr;
TDesktop *g_desktop = nullptr;
} // namespace

TUserInterface &Services::ui() {
    static TConsoleUserInterface fallback;
    return g_ui ? *g_ui : fallback;
}

void Services::setUi(TUserInterface *ui) {
    g_ui = ui;
}

TDesktop &Services::desktop() {
    static TDesktop fallback;
    return g_desktop ? *g_desktop : fallback;
}

void Services::setDesktop(TDesktop *desktop) {
    g_desktop = desktop;
}

TLogs &Services::logs() {
    return TLogs::Instance();
}
