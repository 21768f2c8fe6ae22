#pragma once

#include <QString>

// An error identified by a domain and a code, as the engines, the downloader and the file system report
// them; the message is the fixed sentence shown to the user.
struct DomainError {
    QString domain;
    int code = 0;
    QString message;

    QString description() const { return message; }

    bool operator==(const DomainError&) const = default;
};
