#pragma once

#include <QLoggingCategory>

// The debug log of local transcription. Silent unless enabled, for example with
// QT_LOGGING_RULES="corvellan.transcription.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcTranscription)
