#include "platform/KeyEventPoster.h"

QString KeyEventError::description() const {
    switch (kind_) {
    case Kind::unavailable:
        return QStringLiteral(
            "Key events cannot be sent: this session offers no way to send them (XTEST in X11, a "
            "virtual keyboard in Wayland).");
    case Kind::unmappedKey:
        return QStringLiteral("The key to send is not on the current keyboard layout.");
    }
    return {};
}
