/*
 * Turns an error code into text through two parallel switches, so a new Code needs a case in both.
 */
#include "storage/DatabaseError.h"

// These sentences are fixed English and do not pass through translation, unlike the page titles in
// SettingsTabs.
QString DatabaseError::description() const {
    switch (code_) {
    case prepareFailed:
        return QStringLiteral("Failed to prepare database statement");
    case insertFailed:
        return QStringLiteral("Failed to insert data");
    case deleteFailed:
        return QStringLiteral("Failed to delete data");
    case queryFailed:
        return QStringLiteral("Failed to query data");
    case updateFailed:
        return QStringLiteral("Failed to update data");
    case notFound:
        return QStringLiteral("The item is no longer stored");
    }
    return {};
}

// The names are typed out by hand, so renaming an enumerator means changing its string here too.
QString DatabaseError::caseName() const {
    switch (code_) {
    case prepareFailed:
        return QStringLiteral("prepareFailed");
    case insertFailed:
        return QStringLiteral("insertFailed");
    case deleteFailed:
        return QStringLiteral("deleteFailed");
    case queryFailed:
        return QStringLiteral("queryFailed");
    case updateFailed:
        return QStringLiteral("updateFailed");
    case notFound:
        return QStringLiteral("notFound");
    }
    return {};
}
