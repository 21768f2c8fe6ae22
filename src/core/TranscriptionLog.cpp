/*
 * Defines the log category so that debug, info and warning messages stay off by default.
 */
#include "core/TranscriptionLog.h"

Q_LOGGING_CATEGORY(lcTranscription, "corvellan.transcription", QtCriticalMsg)
