#pragma once

#include "platform/KeyEventPoster.h"

#include <QStringList>

class WaylandConnection;
struct zwp_virtual_keyboard_v1;

// Key events through a virtual keyboard (wlroots compositors). The keyboard is made once and kept: a
// keyboard that is new to the compositor loses its first key. Its keymap holds just the keys it sends;
// typing text adds a key for each character of it.
class WaylandKeyEventPoster final : public KeyEventPoster {
public:
    explicit WaylandKeyEventPoster(WaylandConnection* connection);
    ~WaylandKeyEventPoster() override;

    bool isAvailable() const override { return keyboard_ != nullptr; }
    std::expected<void, KeyEventError> postKey(Key key, int modifiers, bool down) override;
    // The virtual keyboard is a keyboard of its own: keys the user holds on another one do not combine
    // with it, so there is nothing to let go.
    void releaseHeldModifiers() override {}
    std::expected<void, KeyEventError> typeText(const QString& text, TextTarget target) override;

    // The keymap's text for these key symbols, keycode 9 onwards (evdev code 1 onwards).
    static QByteArray keymapText(const QStringList& keysyms);

private:
    void sendKey(int index, bool down);
    bool sendKeymap(const QStringList& keysyms);

    WaylandConnection* connection_;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
};
