/*
 * Queues each phase change to the thread the coordinator lives in, where the fields are written
 * and announced. Even a caller on that thread still reads the old values right after a setter
 * returns.
 */
#include "capture/UnifiedRecordingCoordinator.h"

#include <QCoreApplication>
#include <QMetaObject>

UnifiedRecordingCoordinator::UnifiedRecordingCoordinator(QObject* parent) : QObject(parent) {}

void UnifiedRecordingCoordinator::setRecording(bool recording, TranscriptionMode mode) {
    QMetaObject::invokeMethod(
        this,
        [this, recording, mode] {
            // Each field is assigned before its own signal, but a slot called directly by
            // isRecordingChanged still sees the previous mode.
            isRecording_ = recording;
            Q_EMIT isRecordingChanged(recording);
            transcriptionMode_ = mode;
            Q_EMIT transcriptionModeChanged(mode);
        },
        Qt::QueuedConnection);
}

void UnifiedRecordingCoordinator::setProcessing(bool processing, TranscriptionMode mode) {
    QMetaObject::invokeMethod(
        this,
        [this, processing, mode] {
            isProcessing_ = processing;
            Q_EMIT isProcessingChanged(processing);
            transcriptionMode_ = mode;
            Q_EMIT transcriptionModeChanged(mode);
        },
        Qt::QueuedConnection);
}
