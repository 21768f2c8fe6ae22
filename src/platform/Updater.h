#pragma once

#include <QString>
#include <QUrl>

#include <expected>
#include <functional>
#include <optional>

// A newer version announced by the update feed. The program never downloads or runs it: the user
// follows the link.
struct AvailableUpdate {
    QString version;
    QUrl link;

    bool operator==(const AvailableUpdate&) const = default;
};

class UpdateCheckError {
public:
    enum Code { notConfigured, unreachable, badFeed };

    UpdateCheckError(Code code) : code_(code) {}

    Code code() const { return code_; }
    QString description() const;

    bool operator==(const UpdateCheckError&) const = default;

private:
    Code code_;
};

// Reads the configured update feed and compares its version with the running one.
class Updater {
public:
    // A newer version, or none when this one is current.
    using Result = std::expected<std::optional<AvailableUpdate>, UpdateCheckError>;

    virtual ~Updater() = default;

    // False when the build names no feed: updates then come through the package manager.
    virtual bool isConfigured() const = 0;

    // Asks the feed; done runs once, on the calling thread's event loop.
    virtual void check(std::function<void(const Result&)> done) = 0;
};
