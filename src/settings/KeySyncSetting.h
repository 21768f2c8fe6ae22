#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class UserDefaults;

// The key-sync switch of the Privacy & Storage page. The stored choice ("corvellan_icloud_sync_enabled",
// which the vault reads to pick its bucket) changes only after the vault really moved: while the
// confirmation is open the switch's position is this object's alone, so cancelling, closing the page or
// quitting leave the vault and the setting in agreement.
class KeySyncSetting : public QObject {
    Q_OBJECT
public:
    static constexpr auto errorText = "Could not move API keys between keyring items. Check the system log "
                                      "for keyring errors and try again.";

    // Moves the vault into the synchronised (true) or this-computer bucket; the answer says whether it
    // moved or there was nothing to move. Runs off the GUI thread.
    using Migrate = std::function<QFuture<bool>(bool toSynced)>;

    KeySyncSetting(UserDefaults& defaults, Migrate migrate, QObject* parent = nullptr);

    bool isStored() const; // the stored choice, true when never set
    bool switchPosition() const { return position_; }
    bool isConfirming() const { return confirming_; }
    bool isMoving() const { return moving_; }
    std::optional<QString> error() const { return error_; }

    // A flip of the switch: on moves at once; off asks first.
    void toggle(bool on);
    void cancel();      // "Cancel" in the confirmation
    void stopSyncing(); // "Stop Syncing" in the confirmation

Q_SIGNALS:
    void changed();
    void confirmationRequested();

private:
    void move(bool toSynced);

    UserDefaults& defaults_;
    Migrate migrate_;
    bool position_;
    bool confirming_ = false;
    bool moving_ = false;
    std::optional<QString> error_;
};
