#pragma once

#include <QObject>

#include <optional>

class DatabaseManager;

// "Send Anonymous Stats": the stats_enabled column of the settings row, which the usage reporter reads
// before it sends anything. A missing connection, row or value counts as on. The answer is read once and
// kept; a write updates it.
class UsageStatsSetting : public QObject {
    Q_OBJECT
public:
    explicit UsageStatsSetting(DatabaseManager& database, QObject* parent = nullptr);

    bool isEnabled();
    // Makes the row when there is none. Without a connection nothing is stored and the kept answer
    // stays as it was.
    void setEnabled(bool on);

    static bool load(DatabaseManager& database);

Q_SIGNALS:
    void enabledChanged(bool on);

private:
    DatabaseManager& database_;
    std::optional<bool> cached_;
};
