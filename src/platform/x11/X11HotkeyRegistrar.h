#pragma once

#include "platform/HotkeyRegistrar.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>

#include <xcb/xcb.h>

// Global shortcuts as passive key grabs on the root window, one for every Caps Lock and Num Lock variant.
// Key events arrive through Qt's own connection and are handled on the main thread; detectable auto-repeat
// keeps a held key from producing releases until it is really let go.
class X11HotkeyRegistrar final : public HotkeyRegistrar, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11HotkeyRegistrar(UserDefaults& defaults, QObject* parent = nullptr);
    ~X11HotkeyRegistrar() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    std::expected<void, HotkeyError> grab(const KeyCombination& combination) override;
    void ungrab(const KeyCombination& combination) override;
    bool isDown(const KeyCombination& combination) const override;

private:
    struct Grab {
        KeyCombination combination;
        xcb_keycode_t keycode = 0;
        uint16_t modifiers = 0;
    };

    QList<uint16_t> lockVariants() const;
    void ungrabKey(xcb_keycode_t keycode, uint16_t modifiers);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    bool detectableAutoRepeat_ = false;
    QList<Grab> grabs_;
    // Grabbed keys that are down: their release comes to the program even after their grab is withdrawn.
    QHash<xcb_keycode_t, KeyCombination> pressed_;
    // Without detectable auto-repeat, a repeat is a release and a press with the same time stamp.
    QHash<xcb_keycode_t, xcb_timestamp_t> pendingRelease_;
};
