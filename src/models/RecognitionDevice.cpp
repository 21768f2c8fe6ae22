/*
 * Keeps one process-wide device name behind a mutex, so reads and writes from different threads
 * never overlap.
 */
#include "models/RecognitionDevice.h"

#include <QMutex>

namespace RecognitionDevice {

namespace {

QMutex mutex;
QString current;

} // namespace

QString name() {
    QMutexLocker lock(&mutex);
    return current;
}

void setName(const QString& name) {
    QMutexLocker lock(&mutex);
    current = name;
}

} // namespace RecognitionDevice
