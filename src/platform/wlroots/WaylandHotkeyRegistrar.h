#pragma once

#include "platform/HotkeyRegistrar.h"

#include <QSet>

// Wayland gives no program a global key grab: the compositor binds the key and runs the program's
// commands, which reach the registrar by name (press, release). A shortcut is therefore always taken;
// its key is seen directly only while one of the program's own windows has the keyboard focus.
class WaylandHotkeyRegistrar final : public HotkeyRegistrar {
    Q_OBJECT
public:
    explicit WaylandHotkeyRegistrar(UserDefaults& defaults, QObject* parent = nullptr);
    ~WaylandHotkeyRegistrar() override;

    bool isBoundByCompositor() const override { return true; }

protected:
    std::expected<void, HotkeyError> grab(const KeyCombination& combination) override;
    void ungrab(const KeyCombination& combination) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSet<KeyCombination> grabbed_;
};
