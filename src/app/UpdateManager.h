#pragma once

#include "platform/Updater.h"

#include <QObject>

#include <functional>

class UserDefaults;

// The program's one update checker. Built at start-up: switches automatic checks on at the first start and
// runs one background check per launch while they are on. The usage statistics go along: once per launch
// and after every check the user asks for.
class UpdateManager : public QObject {
    Q_OBJECT
public:
    static constexpr const char* automaticChecksKey = "SUEnableAutomaticChecks";

    UpdateManager(Updater& updater, UserDefaults& defaults, std::function<void()> syncStats = {},
                  QObject* parent = nullptr);

    Updater& updater() { return updater_; }

    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);

    void checkForUpdates();             // asked for by the user: every outcome is reported
    void checkForUpdatesInBackground(); // only a newer version is worth telling the user about
    // A check the settings page shows itself: its answer comes as pageCheckFinished with the number
    // returned here, and no alert is shown for it.
    int checkForUpdatesFromPage();

Q_SIGNALS:
    void checkFinished(const Updater::Result& result, bool userInitiated);
    void pageCheckFinished(const Updater::Result& result, int check);

private:
    void check(bool userInitiated);

    Updater& updater_;
    UserDefaults& defaults_;
    std::function<void()> syncStats_;
    int pageChecks_ = 0;
};
