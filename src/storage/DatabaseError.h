#pragma once

#include <QString>

// A failed statement of one of the stores' operations, or the row it was to change not being there.
class DatabaseError {
public:
    enum Code { prepareFailed, insertFailed, deleteFailed, queryFailed, updateFailed, notFound };

    constexpr DatabaseError(Code code) : code_(code) {}

    Code code() const { return code_; }
    QString description() const; // the fixed sentence shown to the user
    QString caseName() const;    // for log lines, for example "prepareFailed"

    bool operator==(const DatabaseError&) const = default;

private:
    Code code_;
};
