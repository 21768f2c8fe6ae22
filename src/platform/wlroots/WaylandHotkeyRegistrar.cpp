/*
 * Keeps the set of taken shortcuts and, through an application-wide event filter, turns matching
 * key presses and releases in the program's own windows into handleKeyDown and handleKeyUp calls.
 */
#include "platform/wlroots/WaylandHotkeyRegistrar.h"

#include <QCoreApplication>
#include <QKeyEvent>

WaylandHotkeyRegistrar::WaylandHotkeyRegistrar(UserDefaults& defaults, QObject* parent)
    : HotkeyRegistrar(defaults, parent) {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

WaylandHotkeyRegistrar::~WaylandHotkeyRegistrar() {
    // Done here rather than left to the base destructor, where a virtual call would no longer
    // reach this class's ungrab.
    releaseAllGrabs();
}

std::expected<void, HotkeyError> WaylandHotkeyRegistrar::grab(const KeyCombination& combination) {
    grabbed_.insert(combination);
    return {};
}

void WaylandHotkeyRegistrar::ungrab(const KeyCombination& combination) {
    grabbed_.remove(combination);
}

bool WaylandHotkeyRegistrar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return HotkeyRegistrar::eventFilter(watched, event);
    // Each key event passes the filter once per widget on its way; only the window's own counts.
    if (!watched->isWindowType())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is dropped, so Ctrl+5 typed on the keypad matches a grabbed Ctrl+5.
    const KeyCombination combination{key->key(), key->modifiers() & ~Qt::KeypadModifier};
    if (key->isAutoRepeat() || !grabbed_.contains(combination))
        return false;
    if (event->type() == QEvent::KeyPress)
        handleKeyDown(combination);
    else
        handleKeyUp(combination);
    return true;
}
