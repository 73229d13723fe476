/*
 * Keeps one count of nested uses and calls the installed handler only when that count leaves zero
 * or returns to it.
 */
#include "busycursor.h"

#include <utility>

namespace {
int g_depth = 0;
std::function<void(bool)> &handler() {
    static std::function<void(bool)> h;
    return h;
}
} // namespace

TBusyCursor::TBusyCursor() {
    if (g_depth++ == 0 && handler())
        handler()(true);
}

TBusyCursor::~TBusyCursor() {
    if (--g_depth == 0 && handler())
        handler()(false);
}

// Installing a handler does not call it, even while the count is above zero.
void TBusyCursor::setHandler(std::function<void(bool busy)> h) {
    handler() = std::move(h);
}

int TBusyCursor::depth() {
    return g_depth;
}
