/*
 * Runs a two-way switch as a small state machine over one stored boolean. Turning it on starts the
 * move directly, while turning it off waits for stopSyncing() or cancel(). Either path ends by
 * reading the position back from the store.
 */
#include "settings/KeySyncSetting.h"

#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QFutureWatcher>

namespace {

constexpr auto syncKey = "corvellan_icloud_sync_enabled";

} // namespace

// position_ is initialised through isStored(), which reads defaults_, so defaults_ must stay
// declared before it.
KeySyncSetting::KeySyncSetting(UserDefaults& defaults, Migrate migrate, QObject* parent)
    : QObject(parent), defaults_(defaults), migrate_(std::move(migrate)), position_(isStored()) {}

bool KeySyncSetting::isStored() const {
    return defaults_.boolValue(QString::fromLatin1(syncKey), true);
}

void KeySyncSetting::toggle(bool on) {
    if (moving_ || confirming_ || on == position_)
        return;
    position_ = on;
    if (on) {
        move(true);
        return;
    }
    confirming_ = true;
    Q_EMIT changed();
    Q_EMIT confirmationRequested();
}

void KeySyncSetting::cancel() {
    if (!confirming_)
        return;
    confirming_ = false;
    position_ = isStored();
    Q_EMIT changed();
}

void KeySyncSetting::stopSyncing() {
    if (!confirming_)
        return;
    confirming_ = false;
    move(false);
}

void KeySyncSetting::move(bool toSynced) {
    moving_ = true;
    error_.reset();
    Q_EMIT changed();
    auto* watcher = new QFutureWatcher<bool>(this);
    // Connected before setFuture(), so that a migration that ends at once is still noticed.
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, toSynced] {
        watcher->deleteLater();
        // A cancelled or throwing migration leaves no result, and asking for one would not be
        // valid; it counts as not moved.
        const bool moved = watcher->future().resultCount() > 0 && watcher->future().result();
        moving_ = false;
        if (!moved)
            error_ = QCoreApplication::translate("KeySyncSetting", errorText);
        position_ = isStored();
        Q_EMIT changed();
    });
    // The choice is stored where the move ends, so it follows the vault also when the page is gone by then.
    UserDefaults* defaults = &defaults_;
    // The watcher follows the continuation's future, so the choice is already stored when the
    // finished handler calls isStored().
    watcher->setFuture(migrate_(toSynced).then([defaults, toSynced](bool moved) {
        if (moved)
            defaults->setValue(QString::fromLatin1(syncKey), toSynced);
        return moved;
    }));
}
