#pragma once
// A stand-in for KWin's scripting interface on a test's bus, for the program's KWin client.

#include <QDBusConnection>
#include <QMutex>
#include <QObject>
#include <QThread>

// KWin's scripting object, on a thread of its own as KWin is a process of its own (the program's calls
// block). It counts the scripts started and reports windows as a running script would.
class KwinScriptingDouble : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kwin.Scripting")
public:
    explicit KwinScriptingDouble(QDBusConnection bus) : bus_(std::move(bus)) {}

    ~KwinScriptingDouble() override;
    bool serve();
    // KWin ends: its name goes.
    void quit();

    int started() const {
        const QMutexLocker lock(&mutex_);
        return started_;
    }
    // What the script calls at an activation, to the given bus name.
    void report(const QString& program, const QString& resourceClass);

public Q_SLOTS:
    int loadScript(const QString&, const QString&) { return 1; }
    bool unloadScript(const QString&) { return true; }
    void start() {
        const QMutexLocker lock(&mutex_);
        ++started_;
    }

private:
    QDBusConnection bus_;
    QThread thread_;
    mutable QMutex mutex_;
    int started_ = 0;
};
