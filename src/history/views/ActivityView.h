#pragma once

#include "history/ActivityStats.h"
#include "history/views/FilePanels.h"

#include <QByteArray>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class ActivityDailyChart;
class ActivityManager;
class Clock;
class NotificationCenter;
class QLabel;
class QVBoxLayout;

// What the activity screen reaches beyond the statistics: the notes and task stores' transfer, the tabs
// it opens and the account. A store that is not there leaves its card out.
struct ActivityEnvironment {
    ActivityManager& activity;
    NotificationCenter& notifications;
    FilePanels& panels;
    Clock& clock;
    std::function<std::optional<QByteArray>()> exportNotes;
    std::function<bool(const QByteArray&)> importNotes;
    std::function<std::optional<QByteArray>()> exportTasks;
    std::function<bool(const QByteArray&)> importTasks;
    std::function<void()> openNotes;
    std::function<void()> openTasks;
    std::function<void()> refreshProfile;
};

// The Activity tab: the 14-day chart, the lifetime word count and time saved with their reset, and the
// notes and tasks cards with their counts, JSON export and import, and links to their tabs. It loads each
// time it is shown and reloads what each statistics notification names.
class ActivityView : public QWidget {
    Q_OBJECT
public:
    explicit ActivityView(ActivityEnvironment environment, QWidget* parent = nullptr);
    ~ActivityView() override;

    const ActivityStats& stats() const { return stats_; }
    const QList<DailyActivityData>& dailyActivityData() const { return daily_; }
    bool isDataLoaded() const { return isDataLoaded_; }
    // How often each reading ran, for tests of what a notification reloads.
    int statsLoads() const { return statsLoads_; }
    int dailyLoads() const { return dailyLoads_; }

    void loadActivityData();
    void resetStatisticsAction();
    void confirmReset();
    void exportNotes();
    void exportTasks();
    void importNotes();
    void importTasks();

    static constexpr qreal chartHeight = 140;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void reloadStats();
    void reloadDailyActivity();
    // Coalesced: all notifications of one event-loop turn cause one reading each.
    void scheduleReload(bool stats, bool daily);
    void showStats();
    void showError(const QString& message);
    void exportBytes(const QByteArray& bytes, const QString& fileName, const QString& title,
                     const QString& failure);
    void importWith(const QString& title, std::function<bool(const QByteArray&)> import,
                    const QString& failure, const QString& notification);
    QWidget* makeHeroCard();
    QWidget* makeDataCard(const QString& icon, const QString& title, QLabel** value, bool notes);

    ActivityEnvironment environment_;
    ActivityStats stats_;
    QList<DailyActivityData> daily_;
    bool isDataLoaded_ = false;
    int statsLoads_ = 0;
    int dailyLoads_ = 0;
    bool pendingStats_ = false;
    bool pendingDaily_ = false;
    std::optional<QString> importExportError_;

    ActivityDailyChart* chart_;
    QLabel* words_ = nullptr;
    QLabel* timeSaved_ = nullptr;
    QLabel* notesValue_ = nullptr;
    QLabel* tasksValue_ = nullptr;
    QLabel* tasksRate_ = nullptr;
    QWidget* fade_ = nullptr;
};
