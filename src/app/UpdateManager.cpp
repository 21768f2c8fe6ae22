#include "app/UpdateManager.h"

#include "platform/UserDefaults.h"

#include <QPointer>

UpdateManager& UpdateManager::shared() {
    static UpdateManager manager(Updater::shared(), UserDefaults::shared());
    return manager;
}

UpdateManager::UpdateManager(Updater& updater, UserDefaults& defaults, QObject* parent)
    : QObject(parent), updater_(updater), defaults_(defaults) {
    if (!defaults_.contains(automaticChecksKey))
        setAutomaticallyChecksForUpdates(true);
    checkForUpdatesInBackground();
}

bool UpdateManager::automaticallyChecksForUpdates() const {
    return defaults_.boolValue(automaticChecksKey, false);
}

void UpdateManager::setAutomaticallyChecksForUpdates(bool on) {
    defaults_.setValue(automaticChecksKey, on);
}

void UpdateManager::checkForUpdates() {
    check(true);
}

void UpdateManager::checkForUpdatesInBackground() {
    // A user who switched automatic checks off is not contacted behind their back.
    if (!updater_.isConfigured() || !automaticallyChecksForUpdates())
        return;
    check(false);
}

void UpdateManager::check(bool userInitiated) {
    QPointer<UpdateManager> self(this);
    updater_.check([self, userInitiated](const Updater::Result& result) {
        if (self)
            Q_EMIT self->checkFinished(result, userInitiated);
    });
}
