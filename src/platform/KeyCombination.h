#pragma once

#include <QKeySequence>
#include <QString>
#include <Qt>

#include <optional>

// A key with its modifiers, as a global shortcut. Meta stands for the Super key.
struct KeyCombination {
    int key = 0; // a Qt::Key
    Qt::KeyboardModifiers modifiers;

    bool operator==(const KeyCombination&) const = default;

    // The stored form: Qt's portable key-sequence text, for example "Meta+.".
    QString toString() const;
    static std::optional<KeyCombination> fromString(const QString& text);
    // The first key of a recorded sequence; nothing for an empty sequence or a lone modifier.
    static std::optional<KeyCombination> fromKeySequence(const QKeySequence& sequence);
};
