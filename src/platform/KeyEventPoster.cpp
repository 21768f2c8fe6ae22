/*
 * Maps the kind of a key-posting failure to a sentence for the user, which gives the cause and,
 * where consent is concerned, what happens next.
 */
#include "platform/KeyEventPoster.h"

QString KeyEventError::description() const {
    switch (kind_) {
    case Kind::unavailable:
        return QStringLiteral(
            "Key events cannot be sent: this session offers no way to send them (XTEST in X11, a "
            "virtual keyboard in Wayland).");
    case Kind::unmappedKey:
        return QStringLiteral("The key to send is not on the current keyboard layout.");
    case Kind::awaitingConsent:
        return QStringLiteral("The desktop is still asking whether Corvellan may send keys: answer it, then "
                              "dictate again.");
    case Kind::refused:
        return QStringLiteral("The desktop did not allow Corvellan to send keys. The next dictation asks "
                              "again.");
    case Kind::sessionClosed:
        return QStringLiteral("The desktop withdrew Corvellan's leave to send keys. The next dictation asks "
                              "again.");
    }
    // The switch has no default, so a compiler can warn when a new kind lacks its sentence; only a
    // value outside the enumeration gets here.
    return {};
}
