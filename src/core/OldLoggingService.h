#pragma once

#include <QString>
#include <QThreadPool>

// The diagnostic log of one run: "corvellan.log" in the Logs folder of the user's Documents folder,
// emptied on first use in each run. Lines are appended in call order on a queue of their own.
class OldLoggingService {
public:
    // Prepares (and empties) the log file at filePath.
    explicit OldLoggingService(const QString& filePath);
    virtual ~OldLoggingService(); // waits for the queued lines

    static QString defaultFilePath();
    QString logFilePath() const { return logFilePath_; }

    // Returns at once. Written as "[yyyy-MM-dd HH:mm:ss.SSS] [category] [function] message", timed when
    // written; the line is dropped when the file no longer exists.
    virtual void log(const QString& message, const QString& category = QStringLiteral("APP"),
                     const QString& function = QString());

    // Blocks until every line logged so far is written; for tests and shutdown.
    void flush();

private:
    void write(const QString& message, const QString& category, const QString& function) const;

    QString logFilePath_;
    QThreadPool queue_;
};
