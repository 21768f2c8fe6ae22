#pragma once

#include "core/OldLoggingService.h"

#include <QStringList>
#include <QTemporaryDir>

// The log writer on a temporary file that also keeps every line in memory as "[function] message".
class RecordingLoggingService final : public OldLoggingService {
public:
    RecordingLoggingService() : OldLoggingService(directory().filePath("test.log")) {}

    void log(const QString& message, const QString& category, const QString& function) override {
        lines.append(QStringLiteral("[%1] %2").arg(function, message));
        categories.append(category);
    }

    QStringList lines;
    QStringList categories;

private:
    static QTemporaryDir& directory() {
        static QTemporaryDir dir;
        return dir;
    }
};
