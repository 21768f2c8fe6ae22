#pragma once

#include <QString>

#include <optional>

// What the desktop session lets the program do with other applications' windows.
namespace DisplaySession {

// How dictated text reaches other applications' windows here, for what the program tells the user.
enum class DeliveryRoute {
    xtestKeys,                // XTEST keys paste the X clipboard
    compositorKeyboard,       // the compositor's virtual keyboard pastes what clipboard control set
    compositorKeyboardTyping, // no clipboard the program can set: the virtual keyboard types the text
    portalKeys,               // the portal's keyboard pastes, once the user allows it
    portalKeysTyping,         // the portal's keyboard types the text, with no clipboard to set
};
// Asks the compositor, on the main thread, once the application object exists.
DeliveryRoute deliveryRoute();

// A Wayland session, whether or not the program's own windows run through XWayland: other applications'
// windows are then reached through the compositor, never through X11.
bool isWayland();

// Before the application object exists: in a Wayland session with XWayland, the program's own windows go
// through XWayland, unless the user chose a platform. Wayland lets no client place its windows or keep
// one from taking the focus, and the recording indicator needs both. True when it chose XWayland.
bool chooseXWaylandForOwnWindows();

// Why this session lets the program neither type nor paste into other applications' windows, in words
// for the user with what to do; nothing when it can (in X11, XTEST is the accessibility check's). Asks the
// compositor, on the main thread.
std::optional<QString> deliveryUnavailableReason();

// Whether keys reach other windows through the desktop portal's remote desktop keyboard (GNOME, KDE
// Plasma: no virtual keyboard), once the user allows it. Asks the compositor, on the main thread.
bool keysThroughPortal();

// Whether dictated text is typed key by key rather than pasted: a Wayland compositor without clipboard
// control, whose own clipboard the program cannot set either (its windows are not XWayland ones there).
// Asks the compositor, on the main thread, once the application object exists.
bool typesInsteadOfPasting();

} // namespace DisplaySession
