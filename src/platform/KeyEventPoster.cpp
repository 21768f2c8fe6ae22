#include "platform/KeyEventPoster.h"

QString KeyEventError::description() const {
    switch (kind_) {
    case Kind::unavailable:
        return QStringLiteral("Key events cannot be sent: this is not an X11 session with the XTEST extension.");
    case Kind::unmappedKey:
        return QStringLiteral("The key to send is not on the current keyboard layout.");
    }
    return {};
}
