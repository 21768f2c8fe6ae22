/*
 * A plain value that starts out empty, with no update time.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Statistics about one built recognition prompt, for diagnostics.
struct PromptDebugInfo {
    int totalWords = 0;
    QStringList sources{};
    int promptLength = 0;
    std::optional<QDateTime> lastUpdated{};
    double buildTimeMs = 0.0;
    bool truncated = false;
    QString rawPrompt{};

    // Includes buildTimeMs, so equal prompts built at different speeds compare unequal.
    bool operator==(const PromptDebugInfo&) const = default;
};
