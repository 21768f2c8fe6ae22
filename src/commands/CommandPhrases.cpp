#include "commands/CommandPhrases.h"

#include <QRegularExpression>

namespace CommandPhrases {

const QStringList copyNote = {"tolva copy note", "tolva, copy note", "tolva copy, note", "tolva, copy, note"};
const QStringList createNote = {"tolva create note", "tolva, create note", "tolva create, note",
                                "tolva, create, note"};
const QStringList createTask = {"tolva create task", "tolva, create task", "tolva create, task",
                                "tolva, create, task"};

namespace {

const QString separators = QStringLiteral("[ \\t\\n\\r\\f.,:;!?-]*");

bool matchesAtStart(const QString& pattern, const QString& text) {
    const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption |
                                                     QRegularExpression::UseUnicodePropertiesOption);
    return expression.isValid() && expression.match(text).hasMatch();
}

} // namespace

bool startsWithCommandPhrase(const QStringList& phrases, const QString& text) {
    for (const QString& phrase : phrases) {
        if (matchesAtStart("^" + QRegularExpression::escape(phrase.trimmed()) + separators, text))
            return true;
    }
    return false;
}

bool startsWithCreate(const QString& text) {
    return matchesAtStart("^create\\b" + separators, text);
}

bool isCommand(const QString& rawTranscript) {
    const QString trimmed = rawTranscript.trimmed();
    return startsWithCommandPhrase(copyNote, trimmed) || startsWithCommandPhrase(createNote, trimmed) ||
           startsWithCommandPhrase(createTask, trimmed) || startsWithCreate(trimmed);
}

} // namespace CommandPhrases
