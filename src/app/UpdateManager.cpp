/*
 * Starts checks on the updater and passes each answer on as a signal: checkFinished says whether
 * the user asked, pageCheckFinished carries the number of the check. Checks asked for by the user
 * also call syncStats right after starting, without waiting for the answer.
 */
#include "app/UpdateManager.h"

#include "cloud/AnalyticsSyncService.h"
#include "platform/UserDefaults.h"

#include <QPointer>

UpdateManager::UpdateManager(Updater& updater, UserDefaults& defaults, std::function<void()> syncStats,
                             QObject* parent)
    : QObject(parent), updater_(updater), defaults_(defaults), syncStats_(std::move(syncStats)) {
    // This has to precede the background check, which reads a missing setting as off. Testing for
    // the key instead of its value leaves a stored false alone.
    if (!defaults_.contains(automaticChecksKey))
        setAutomaticallyChecksForUpdates(true);
    checkForUpdatesInBackground();
    if (syncStats_)
        syncStats_();
}

bool UpdateManager::automaticallyChecksForUpdates() const {
    return defaults_.boolValue(automaticChecksKey, false);
}

void UpdateManager::setAutomaticallyChecksForUpdates(bool on) {
    defaults_.setValue(automaticChecksKey, on);
}

void UpdateManager::checkForUpdates() {
    check(true);
    // Whatever the check finds.
    if (syncStats_)
        syncStats_();
}

int UpdateManager::checkForUpdatesFromPage() {
    // The first check gets 1, the next 2, so a page can match an answer to its request.
    const int check = ++pageChecks_;
    QPointer<UpdateManager> self(this);
    updater_.check([self, check](const Updater::Result& result) {
        if (self)
            Q_EMIT self->pageCheckFinished(result, check);
    });
    if (syncStats_)
        syncStats_();
    return check;
}

void UpdateManager::checkForUpdatesInBackground() {
    // A user who switched automatic checks off is not contacted behind their back.
    if (!updater_.isConfigured() || !automaticallyChecksForUpdates())
        return;
    check(false);
}

void UpdateManager::check(bool userInitiated) {
    // The answer may arrive after this object is gone; the guarded pointer is then null and the
    // answer is dropped.
    QPointer<UpdateManager> self(this);
    updater_.check([self, userInitiated](const Updater::Result& result) {
        if (self)
            Q_EMIT self->checkFinished(result, userInitiated);
    });
}
