#pragma once

#include <QUuid>

#include <optional>

class DatabaseManager;
struct sqlite3;

// The rewrite mode chosen by hand (selected_mode_override, at most one row), on the shared connection.
// Any thread may call.
class ModeOverrideStore {
public:
    static ModeOverrideStore& shared();

    // The table is made by the schema steps when the connection opens.
    explicit ModeOverrideStore(DatabaseManager& manager);

    std::optional<QUuid> getSelectedModeOverride();
    bool saveSelectedModeOverride(const std::optional<QUuid>& modeId); // none clears it
    bool clearSelectedModeOverride();

private:
    sqlite3* db() const;

    DatabaseManager& manager_;
};
