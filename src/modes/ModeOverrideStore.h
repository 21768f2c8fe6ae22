#pragma once

#include <QString>
#include <QUuid>

#include <optional>

class DatabaseManager;
class OldLoggingService;
struct sqlite3;

// The rewrite mode chosen by hand (selected_mode_override, at most one row), on the shared connection.
// Any thread may call.
class ModeOverrideStore {
public:
    // The table is made by the schema steps when the connection opens.
    ModeOverrideStore(DatabaseManager& manager, OldLoggingService& log);

    std::optional<QUuid> getSelectedModeOverride();
    bool saveSelectedModeOverride(const std::optional<QUuid>& modeId); // none clears it
    bool clearSelectedModeOverride();

private:
    sqlite3* db() const;
    void logModeOverride(const char* function, const QString& message);

    DatabaseManager& manager_;
    OldLoggingService& log_;
};
