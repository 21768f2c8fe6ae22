#pragma once

#include "settings/KeySyncSetting.h"

#include <QDialog>
#include <QWidget>

#include <functional>

class LaunchAtLoginService;
class PermissionService;
class QComboBox;
class QLabel;
class QPushButton;
class SettingsToggle;
class StorageUsageCache;
class UsageStatsSetting;
class UserDefaults;
struct StorageUsage;

// One permission: its symbol, name and purpose, whether it is granted and, while it is not, "Enable".
class PermissionStatusCard : public QWidget {
    Q_OBJECT
public:
    PermissionStatusCard(const QString& icon, const QString& title, const QString& description,
                         QWidget* parent = nullptr);

    void setGranted(bool granted);
    bool isGranted() const { return granted_; }
    QPushButton* enableButton() const { return enable_; }

Q_SIGNALS:
    void openSettings();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLook(); // in the colours of the scheme the card is drawn in

    QString icon_;
    bool granted_ = false;
    QLabel* symbol_;
    QLabel* statusSymbol_;
    QLabel* status_;
    QPushButton* enable_;
};

// The Privacy & Storage page: the two permissions, start at login, where the provider keys are kept, the
// disk use of recordings and models with their automatic deletion, and the anonymous statistics switch.
class PrivacyStorageSettingsView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        UserDefaults& defaults;
        PermissionService& permissions;
        LaunchAtLoginService& launchAtLogin;
        KeySyncSetting::Migrate migrateVault;
        StorageUsageCache& storage;
        UsageStatsSetting& stats;
        std::function<bool(bool microphone)> openDesktopSettings;
    };

    static constexpr int refreshAfterSettingsMs = 2000;

    explicit PrivacyStorageSettingsView(Services services, QWidget* parent = nullptr);

    void refreshPermissions();
    static QString usageText(const StorageUsage& usage, int* recordings = nullptr);
    // A count with its noun, the singular for exactly one: "1 Model", "3 Models".
    static QString countText(int count, const QString& one, const QString& many);

    PermissionStatusCard* microphoneCard() const { return microphone_; }
    PermissionStatusCard* accessibilityCard() const { return accessibility_; }
    SettingsToggle* launchToggle() const { return launch_; }
    SettingsToggle* keySyncToggle() const { return keySync_; }
    SettingsToggle* autoDeleteToggle() const { return autoDelete_; }
    SettingsToggle* statsToggle() const { return stats_; }
    QComboBox* retentionPicker() const { return retention_; }
    QLabel* syncNote() const { return syncNote_; }
    KeySyncSetting& keySync() const { return *keySyncSetting_; }

    // The two confirmations, answered; tests call these in place of the dialogs.
    void answerStopSyncing(bool stop);
    void deleteAllRecordings();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openMicrophoneSettings();
    void openAccessibilityHelper();
    void showKeySync();
    void showUsage();
    void showAutoDelete();
    void confirmStopSyncing();
    void confirmDeleteAll();

    Services services_;
    KeySyncSetting* keySyncSetting_;
    PermissionStatusCard* microphone_;
    PermissionStatusCard* accessibility_;
    SettingsToggle* launch_;
    SettingsToggle* keySync_;
    QLabel* syncNote_;
    QLabel* total_;
    QLabel* recordingsCount_;
    QLabel* modelsCount_;
    SettingsToggle* autoDelete_;
    QWidget* retentionRow_;
    QComboBox* retention_;
    QPushButton* deleteAll_;
    QLabel* sparedNote_;
    SettingsToggle* stats_;
};
