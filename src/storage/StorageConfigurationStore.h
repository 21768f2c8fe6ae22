#pragma once

#include "storage/DatabaseError.h"
#include "storage/LocalStorageConfiguration.h"

#include <expected>
#include <optional>

class DatabaseManager;
struct sqlite3;

// The recordings and models folders and the retention choices, kept in the settings row (local_settings,
// id 1) on the shared connection. Any thread may call.
class StorageConfigurationStore {
public:
    explicit StorageConfigurationStore(DatabaseManager& manager);

    template <typename T> using Result = std::expected<T, DatabaseError>;

    // None until first saved.
    Result<std::optional<LocalStorageConfiguration>> getStorageConfiguration();
    Result<void> saveStorageConfiguration(const LocalStorageConfiguration& configuration);

private:
    sqlite3* db() const;

    DatabaseManager& manager_;
};
