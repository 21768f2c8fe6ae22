/*
 * Words a capture error as an English sentence; only an unavailable device's sentence includes the
 * detail.
 */
#include "platform/AudioInput.h"

QString AudioInputError::description() const {
    switch (kind_) {
    case Kind::deviceUnavailable:
        return detail_.isEmpty() ? QStringLiteral("No microphone is available.")
                                 : QStringLiteral("The microphone %1 is not available.").arg(detail_);
    case Kind::startFailed:
        return QStringLiteral("The microphone could not be opened.");
    }
    // Reached only if kind_ holds a value outside the enumerators, since both named kinds return
    // above.
    return {};
}
