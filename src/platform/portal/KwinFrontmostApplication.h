#pragma once

#include "platform/FrontmostApplication.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QMutex>
#include <QObject>
#include <QTemporaryFile>
#include <QTimer>

// The focused window on KWin, which tells Wayland clients nothing about other windows: a small script
// loaded into KWin over D-Bus calls this object on every activation with the window's desktop file name,
// resource class and name, caption and process id. No polling; the latest report is the answer. Only
// KWin's own bus name may report; a KWin that restarts is followed to its new name and given the script
// again.
class KwinFrontmostApplication final : public QObject, protected QDBusContext, public FrontmostApplication {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "corvellan.ActiveWindow")
public:
    static constexpr auto objectPath = "/corvellan/ActiveWindow";
    static constexpr auto scriptName = "corvellan-active-window";

    // Whether KWin serves its scripting interface on the bus.
    static bool isRunning(const QDBusConnection& bus);

    explicit KwinFrontmostApplication(QDBusConnection bus);
    ~KwinFrontmostApplication() override;

    // Whether KWin took and started the script; without it nothing is ever reported.
    bool isLoaded() const { return loaded_; }

    std::optional<ApplicationInfo> current() const override;
    void observeActivation(std::function<void()> changed) override;

    // The script for KWin 5 and 6 that reports to the object at path of the bus name service.
    static QString script(const QString& service, const QString& path);

public Q_SLOTS:
    // From the script; every field empty when no window is active.
    Q_SCRIPTABLE void activeWindowChanged(const QString& desktopFileName, const QString& resourceClass,
                                          const QString& resourceName, const QString& caption,
                                          const QString& processId);

private:
    bool load();
    bool loadScript();
    void followKwin(const QString& owner);
    void setCurrent(std::optional<ApplicationInfo> info);

    QDBusConnection bus_;
    QTemporaryFile file_;
    QString kwinOwner_; // KWin's unique name: only it may report (under the mutex)
    bool loaded_ = false;
    QTimer reload_;
    int reloadAttempts_ = 0;
    mutable QMutex mutex_;
    std::optional<ApplicationInfo> current_;
    std::function<void()> changed_;
};
