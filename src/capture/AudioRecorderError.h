#pragma once

#include <QString>

// Why a recording could not be made; the message is what the dictation shows the user.
enum class AudioRecorderError { setupFailed, recordingFailed, fileAccessFailed };

namespace AudioRecorderErrors {

QString message(AudioRecorderError error);

} // namespace AudioRecorderErrors
