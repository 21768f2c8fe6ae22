/*
 * Switches the program's login entry on and off through the LoginItem and keeps the last known
 * state for readers. The constructor reads that state once; afterwards it changes only when
 * registering or unregistering succeeds. Results are also printed to standard output.
 */
#include "app/LaunchAtLoginService.h"

#include "platform/LoginItem.h"

#include <cstdio>

namespace {

void printLine(const QString& line) {
    std::fprintf(stdout, "%s\n", qPrintable(line));
    // Standard output is buffered when it goes to a pipe or a file; flushing makes the line appear
    // at once.
    std::fflush(stdout);
}

} // namespace

LaunchAtLoginService::LaunchAtLoginService(LoginItem& item, QObject* parent) : QObject(parent), item_(item) {
    // Comes before the status is read, so that an entry taken over here is reflected in
    // isEnabled_. A failure is printed and construction goes on.
    if (const auto adopted = item_.adoptEarlierEntry(); !adopted)
        printLine(QStringLiteral("[LaunchAtLogin] Failed to rename: ") + adopted.error().description());
    isEnabled_ = item_.status() == LoginItem::Status::enabled;
}

void LaunchAtLoginService::enable() {
    auto result = item_.registerItem();
    if (!result) {
        printLine(QStringLiteral("[LaunchAtLogin] Failed to enable: ") + result.error().description());
        Q_EMIT isEnabledChanged(isEnabled_); // a switch that already moved goes back
        return;
    }
    setEnabled(true);
    printLine(QStringLiteral("[LaunchAtLogin] Successfully enabled"));
}

void LaunchAtLoginService::disable() {
    auto result = item_.unregisterItem();
    if (!result) {
        printLine(QStringLiteral("[LaunchAtLogin] Failed to disable: ") + result.error().description());
        Q_EMIT isEnabledChanged(isEnabled_); // a switch that already moved goes back
        return;
    }
    setEnabled(false);
    printLine(QStringLiteral("[LaunchAtLogin] Successfully disabled"));
}

void LaunchAtLoginService::setEnabled(bool enabled) {
    // Enabling what is already enabled registers the item again but emits no signal.
    if (isEnabled_ == enabled)
        return;
    isEnabled_ = enabled;
    Q_EMIT isEnabledChanged(enabled);
}
