#pragma once

#include <functional>

// A reference-counted busy cursor: the first live instance turns the busy cursor on,
// the last one to go turns it off, so nested uses restore the normal cursor only
// when the outermost use ends. The windows install the handler that really changes
// the cursor; without one only the count is kept.
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;

    static void setHandler(std::function<void(bool busy)> handler);
    static int depth();
};
