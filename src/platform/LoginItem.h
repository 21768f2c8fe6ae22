#pragma once

#include <QString>

#include <expected>

// Why the program could not be added to or removed from the programs started at login, or its entry not
// moved to its current name.
class LoginItemError {
public:
    enum Code { writeFailed, removeFailed, moveFailed };

    LoginItemError(Code code, QString detail = {}) : code_(code), detail_(std::move(detail)) {}

    Code code() const { return code_; }
    QString detail() const { return detail_; } // what the file system said, for diagnostics
    QString description() const;

    bool operator==(const LoginItemError&) const = default;

private:
    Code code_;
    QString detail_;
};

// The program's own entry among the programs the desktop starts at login. The desktop's record is the
// only state: nothing is cached here.
class LoginItem {
public:
    enum class Status { enabled, notRegistered, requiresApproval, notFound };

    virtual ~LoginItem() = default;

    virtual Status status() const = 0;
    // Moves an entry an earlier version wrote under another name to the current one, so that one entry
    // starts the program. registerItem and unregisterItem do it first; the owner does it before it first
    // reads the status. An entry that starts another program is left alone.
    virtual std::expected<void, LoginItemError> adoptEarlierEntry() = 0;
    virtual std::expected<void, LoginItemError> registerItem() = 0;
    virtual std::expected<void, LoginItemError> unregisterItem() = 0;

    // The entry that starts this program.
    static LoginItem& mainApp();
};
