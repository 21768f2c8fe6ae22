#pragma once

#include <QKeySequence>
#include <QString>
#include <QStringList>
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

    // What hold-to-record is until the user records another shortcut: Super+period.
    static KeyCombination holdToRecordDefault() { return {Qt::Key_Period, Qt::MetaModifier}; }

    // The combination as the user reads it, one part per key: the held modifiers as "Super", "Ctrl", "Alt",
    // "Shift", always in that order, then the key's full name ("Page Down", not Qt's "PgDown").
    QStringList parts() const;
    // One keycap per part, the key's name without spaces; with nothing stored, those of the hold-to-record
    // default.
    static QStringList keycaps(const std::optional<KeyCombination>& stored);
};
