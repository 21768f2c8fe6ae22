#pragma once

#include "platform/HotkeyRegistrar.h"

#include <QList>
#include <QSet>

// The registrar's own logic on a pretend window system: grabs are recorded, can be refused, and keys are
// pressed by the test.
class FakeHotkeyRegistrar final : public HotkeyRegistrar {
public:
    using HotkeyRegistrar::HotkeyRegistrar;
    ~FakeHotkeyRegistrar() override { releaseAllGrabs(); }

    using HotkeyRegistrar::press;
    using HotkeyRegistrar::release;
    void press(const KeyCombination& combination) { handleKeyDown(combination); }
    void release(const KeyCombination& combination) { handleKeyUp(combination); }
    bool isGrabbed(const KeyCombination& combination) const { return grabbed.contains(combination); }

    QSet<KeyCombination> grabbed;
    QSet<KeyCombination> refused; // combinations another program holds

protected:
    std::expected<void, HotkeyError> grab(const KeyCombination& combination) override {
        if (refused.contains(combination))
            return std::unexpected(HotkeyError(HotkeyError::Kind::grabRefused, combination.toString()));
        grabbed.insert(combination);
        return {};
    }
    void ungrab(const KeyCombination& combination) override { grabbed.remove(combination); }
};
