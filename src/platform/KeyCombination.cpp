/*
 * Converts shortcuts between a key with modifiers, its stored text and the labels shown to the
 * user. Both ways in, stored text and a recorded sequence, end in fromKeySequence, which rejects
 * lone modifiers and drops modifier flags outside the four below, so they obey one rule. A
 * combination built directly, as holdToRecordDefault does, skips those checks.
 */
#include "platform/KeyCombination.h"

namespace {

// Flags outside these four, such as the keypad flag, are dropped on reading and on writing, so a
// recorded keypad key compares equal to the same key without that flag.
constexpr Qt::KeyboardModifiers shortcutModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

// Qt abbreviates these; keycaps and badges spell them out.
QString fullKeyName(int key) {
    switch (key) {
    case Qt::Key_PageUp:
        return QStringLiteral("Page Up");
    case Qt::Key_PageDown:
        return QStringLiteral("Page Down");
    case Qt::Key_Escape:
        return QStringLiteral("Escape");
    case Qt::Key_Insert:
        return QStringLiteral("Insert");
    case Qt::Key_Delete:
        return QStringLiteral("Delete");
    case Qt::Key_Print:
        return QStringLiteral("Print Screen");
    case Qt::Key_ScrollLock:
        return QStringLiteral("Scroll Lock");
    default:
        return QKeySequence(QKeyCombination(Qt::Key(key))).toString(QKeySequence::PortableText);
    }
}

} // namespace

QStringList KeyCombination::parts() const {
    static const std::pair<Qt::KeyboardModifier, const char*> modifierNames[] = {
        {Qt::MetaModifier, "Super"},
        {Qt::ControlModifier, "Ctrl"},
        {Qt::AltModifier, "Alt"},
        {Qt::ShiftModifier, "Shift"},
    };
    QStringList result;
    for (const auto& [modifier, name] : modifierNames)
        if (modifiers.testFlag(modifier))
            result << QString::fromLatin1(name);
    result << fullKeyName(key);
    return result;
}

QStringList KeyCombination::keycaps(const std::optional<KeyCombination>& stored) {
    QStringList result = stored.value_or(holdToRecordDefault()).parts();
    // The modifier names contain no spaces, so only the last part needs this: "Page Down" becomes
    // "PageDown". parts() adds the key's name even when no modifier is held, so last() has an
    // element to work on.
    result.last().remove(QLatin1Char(' '));
    return result;
}

QString KeyCombination::toString() const {
    return QKeySequence(QKeyCombination(modifiers & shortcutModifiers, Qt::Key(key)))
        .toString(QKeySequence::PortableText);
}

std::optional<KeyCombination> KeyCombination::fromString(const QString& text) {
    if (text.trimmed().isEmpty())
        return std::nullopt;
    // Text with several steps, such as "Ctrl+K, Ctrl+C", has a count of 2 and is refused here,
    // whereas fromKeySequence would quietly keep the first step.
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    // Text Qt cannot read comes back as an empty sequence or Qt::Key_unknown.
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown)
        return std::nullopt;
    return fromKeySequence(sequence);
}

std::optional<KeyCombination> KeyCombination::fromKeySequence(const QKeySequence& sequence) {
    if (sequence.isEmpty())
        return std::nullopt;
    const QKeyCombination first = sequence[0];
    const int key = first.key();
    if (key == 0 || key == Qt::Key_unknown || isModifierKey(key))
        return std::nullopt;
    return KeyCombination{key, first.keyboardModifiers() & shortcutModifiers};
}
