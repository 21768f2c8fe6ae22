/*
 * Lets shell tests run without a real dictation session, system clipboard or key grabs. A test
 * sets a public member or calls a setter, and the code under test meets the value through the
 * ordinary interface. What that code does in return, such as a copied text or a repeated hotkey
 * registration, is read back from the same object.
 */
#pragma once
// Test doubles for the shell's collaborators: a coordinator whose state a test sets, a clipboard in
// memory, a hotkey registrar that binds nothing and a fixed list of modes.

#include "app/DictationCoordinator.h"
#include "modes/ModeCatalog.h"
#include "platform/HotkeyRegistrar.h"
#include "platform/Pasteboard.h"

class FakeCoordinator final : public DictationCoordinator {
public:
    AppState appState() const override { return state_; }
    void reregisterHotkeys() override { ++reregistrations; }
    void setState(const AppState& state) {
        state_ = state;
        // Stored first, so a slot that calls appState() during the signal already gets the new
        // state.
        Q_EMIT appStateChanged(state_);
    }
    int reregistrations = 0;

private:
    AppState state_;
};

class MemoryPasteboard final : public Pasteboard {
public:
    std::optional<QString> text() const override { return text_; }
    void setText(const QString& text) override { text_ = text; }
    // Leaves no text at all, which differs from setText() with an empty string.
    void clear() override { text_.reset(); }
    bool textWasFetched() const override { return true; }
    std::optional<QString> primarySelectionText() const override { return std::nullopt; }
    void setPrimarySelectionText(const std::optional<QString>&) override {}
    bool focusedWindowHoldsPrimarySelection() const override { return false; }

private:
    std::optional<QString> text_;
};

class InertHotkeyRegistrar final : public HotkeyRegistrar {
public:
    using HotkeyRegistrar::HotkeyRegistrar;
    // Called here because ungrab() no longer dispatches to this class once the base destructor has
    // begun.
    ~InertHotkeyRegistrar() override { releaseAllGrabs(); }

protected:
    std::expected<void, HotkeyError> grab(const KeyCombination&) override { return {}; }
    void ungrab(const KeyCombination&) override {}
};

class FixedModeCatalog final : public ModeCatalog {
public:
    QList<Mode> list;
    std::optional<Mode> matched;

    QList<Mode> modes() const override { return list; }
    std::optional<Mode> matchingModeForCurrentContext() override { return matched; }
};
