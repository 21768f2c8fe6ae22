#pragma once

#include "platform/Updater.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class SettingsToggle;
class UpdateManager;
class Workspace;

// The Check Updates page: the program's name, version and build, a check of the update feed started on
// appearance and by the button, with its real outcome, and the automatic-check switch.
class UpdatesSettingsView : public QWidget {
    Q_OBJECT
public:
    // packageManaged: a build without an update feed, whose new versions come through the package manager.
    enum class Status { upToDate, checking, failed, available, packageManaged };

    struct Services {
        UpdateManager& updates;
        Workspace& workspace;
    };

    explicit UpdatesSettingsView(Services services, QWidget* parent = nullptr);

    static QString version();
    static QString buildNumber(); // "Unknown" when the build names none
    // "Version 1.2 (345)", or without the build when the build names none.
    static QString versionText();

    Status status() const { return status_; }
    QString statusTitle() const;
    QString statusDetail() const;
    std::optional<QDateTime> lastCheckDate() const { return lastCheckDate_; }
    QPushButton* checkButton() const { return check_; }
    SettingsToggle* automaticToggle() const { return automatic_; }

    void startUpdateCheck();
    void installUpdate(); // opens the announced page; nothing is downloaded

protected:
    void showEvent(QShowEvent* event) override;

private:
    void finishCheck(const Updater::Result& result, int check);
    void showStatus();

    Services services_;
    Status status_ = Status::upToDate;
    int currentCheck_ = 0;
    std::optional<QString> error_;
    std::optional<AvailableUpdate> update_;
    std::optional<QDateTime> lastCheckDate_;
    QProgressBar* titleProgress_;
    QLabel* statusSymbol_;
    QLabel* statusTitle_;
    QLabel* statusDetail_;
    QPushButton* install_;
    QPushButton* check_;
    SettingsToggle* automatic_;
    QWidget* preferences_;
};
