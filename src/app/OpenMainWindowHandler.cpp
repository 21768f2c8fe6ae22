/*
 * Keeps the handler in a function-local static, made on the first call and shared by all callers,
 * who read or replace it through the reference.
 */
#include "app/OpenMainWindowHandler.h"

std::function<void()>& openMainWindowHandler() {
    static std::function<void()> handler;
    return handler;
}
