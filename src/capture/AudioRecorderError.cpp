/*
 * Maps each recording error to a fixed English sentence; the switch has no default, so compilers
 * can warn about an unhandled new value.
 */
#include "capture/AudioRecorderError.h"

namespace AudioRecorderErrors {

QString message(AudioRecorderError error) {
    switch (error) {
    case AudioRecorderError::setupFailed:
        return QStringLiteral("Failed to set up audio recording.");
    case AudioRecorderError::recordingFailed:
        return QStringLiteral("Failed to record audio.");
    case AudioRecorderError::fileAccessFailed:
        return QStringLiteral("Failed to access audio file.");
    }
    return {};
}

} // namespace AudioRecorderErrors
