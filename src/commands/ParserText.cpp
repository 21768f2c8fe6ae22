/*
 * Cleans and matches spoken text for the voice commands. normalizeForMatching is the base of
 * matchesVoiceKey, which compares key and transcript only in that reduced form. isArtefact settles
 * whether a transcript is noise, by whole phrases first and by repetition second. The remaining
 * functions reshape text on its way in or out: punctuation, numbers, fenced model replies,
 * snippets and query fillers. Where entries may contain one another, the longest is handled first.
 */
#include "commands/ParserService.h"

#include "commands/ParserPatterns.h"
#include "core/Graphemes.h"
#include "tools/VocabularyReplacement.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

// ParserService's text primitives: pure functions of their arguments, shared by the commands.

namespace {

using ParserPatterns::isBoundary;
using ParserPatterns::pattern;
using ParserPatterns::unicode;

// Each phrase is kept in lower case, bare and with a final full stop, because isArtefact compares
// them with the whole lower-cased transcript; "i think we should go" is therefore no artefact.
const QStringList artefactPhrases = [] {
    QStringList phrases;
    for (const char* phrase :
         {"then the next one is the one", "and then the next one is the one", "the next one is the one",
          "thank you for watching", "thanks for watching", "you know", "i think", "so yeah",
          "like and subscribe", "subscribe to the channel"}) {
        phrases << QString::fromLatin1(phrase) << QString::fromLatin1(phrase) + ".";
    }
    return phrases;
}();

// Looked for anywhere in the text, so these catch a stuck transcript of any length.
const QStringList repeatedPhrases{"one one one", "the the the", "and and and", "next next next",
                                  "then then then"};

} // namespace

QString ParserService::normalizeForMatching(const QString& text, bool squashed) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (!QStringView(u",.!?;:-").contains(c))
            result += c;
    }
    if (squashed) {
        result.remove(u' ');
    } else {
        static const QRegularExpression spaces(QStringLiteral("  +"));
        result.replace(spaces, QStringLiteral(" "));
    }
    return result.trimmed().toLower();
}

bool ParserService::matchesVoiceKey(const QString& key, const QString& text) {
    const QString k = normalizeForMatching(key, false);
    const QString t = normalizeForMatching(text, false);
    if (t == k || t.contains(" " + k + " ") || t.startsWith(k + " ") || t.endsWith(" " + k))
        return true;
    const QString squashedKey = normalizeForMatching(key, true);
    if (!squashedKey.isEmpty() && normalizeForMatching(text, true).contains(squashedKey))
        return true;
    // Keys of several words have had their chance in the two tests above; just a single word goes
    // on to the patterns.
    if (k.isEmpty() || k.split(u' ', Qt::SkipEmptyParts).size() != 1)
        return false;
    // The key is text, never a pattern: "a*" must not match every transcript.
    const QString escaped = QRegularExpression::escape(k);
    for (const QString& source :
         {"^\\s*" + escaped, escaped + "\\s*$", "\\s" + escaped + "\\s", "\\W" + escaped + "\\W"}) {
        const QRegularExpression expression = pattern(source);
        if (expression.isValid() && expression.match(t).hasMatch())
            return true;
    }
    return false;
}

// Turns "Hello , world" into "Hello, world." and leaves empty text empty, without adding a full
// stop.
QString ParserService::normalizePunctuation(const QString& text) {
    QString result = text;
    // Runs of spaces must be collapsed first, because the loop over the marks takes away just one
    // space before each.
    while (result.contains(QStringLiteral("  ")))
        result.replace(QStringLiteral("  "), QStringLiteral(" "));
    for (const char* mark : {".", ",", "!", "?", ":", ";"})
        result.replace(" " + QString::fromLatin1(mark), QString::fromLatin1(mark));
    // The first lookahead keeps runs such as "..." together, so only the last mark of a run gets a
    // space. A mark at the very end gets one too, which the later trim removes.
    static const QRegularExpression spaceAfter(QStringLiteral("([.!?,:;])(?![.!?,:;])(?!\\s)"), unicode);
    result.replace(spaceAfter, QStringLiteral("\\1 "));
    while (result.contains(QStringLiteral("  ")))
        result.replace(QStringLiteral("  "), QStringLiteral(" "));
    result = result.trimmed();
    if (!result.isEmpty() && !QStringView(u".!?").contains(result.back()))
        result += '.';
    return result;
}

// Expects lower-case text, as words are compared exactly. Between five and ten words with at most
// three different ones count as repetition: "no no no yes no" has five words and two different
// ones. Outside that range only the listed phrases decide.
bool ParserService::isRepetitiveHallucination(const QString& normalized) {
    const QStringList words = normalized.split(u' ', Qt::SkipEmptyParts);
    if (words.size() <= 10 && words.size() >= 5 && QSet<QString>(words.begin(), words.end()).size() <= 3)
        return true;
    return std::ranges::any_of(repeatedPhrases,
                               [&](const QString& phrase) { return normalized.contains(phrase); });
}

bool ParserService::isArtefact(const QString& transcript) {
    const QString normalized = transcript.trimmed().toLower();
    if (std::ranges::any_of(artefactPhrases, [&](const QString& phrase) {
            return normalized == phrase || normalized == QString(phrase).remove(u'.');
        }))
        return true;
    return isRepetitiveHallucination(normalized);
}

// Spells 0 to 999 and returns other numbers as digits: 342 gives "three hundred" plus the words
// for 42, "forty-two", while 1000 stays "1000". The recursion goes one level deep, since the rest
// is below 100.
QString ParserService::numberToWords(int number) {
    static const QStringList units{"zero",    "one",     "two",       "three",    "four",
                                   "five",    "six",     "seven",     "eight",    "nine",
                                   "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                   "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    // The two empty entries keep the index equal to the tens digit; they are not read, because
    // numbers below 20 return earlier.
    static const QStringList tens{"",      "",      "twenty",  "thirty", "forty",
                                  "fifty", "sixty", "seventy", "eighty", "ninety"};
    if (number < 0 || number >= 1000)
        return QString::number(number);
    if (number < 20)
        return units[number];
    if (number < 100)
        return tens[number / 10] + (number % 10 ? "-" + units[number % 10] : QString());
    const int rest = number % 100;
    return units[number / 100] + " hundred" + (rest ? " " + numberToWords(rest) : QString());
}

// Removes a fence with its language tag and line breaks, so "```json", a line "{}" and "```" leave
// "{}". Text without fences comes back unchanged.
QString ParserService::stripCodeFences(const QString& reply) {
    static const QRegularExpression opening(QStringLiteral("^```[a-zA-Z]*\\n"), unicode);
    static const QRegularExpression closing(QStringLiteral("\\n```$"), unicode);
    QString text = reply;
    if (const auto match = opening.match(text); match.hasMatch())
        text.remove(match.capturedStart(), match.capturedLength());
    if (const auto match = closing.match(text); match.hasMatch())
        text.remove(match.capturedStart(), match.capturedLength());
    // Reached with both fences still in place when they share a line with the content, as in
    // "```text```".
    if (text.startsWith(QStringLiteral("```")) && text.endsWith(QStringLiteral("```"))) {
        text.remove(0, 3);
        // The opening and closing test can match the same backticks: a reply of just "```" is
        // empty by now, so the cut is limited to what is left.
        text.chop(std::min<qsizetype>(3, text.size()));
    }
    return text;
}

// For example "note", "my note", "task" becomes "my note", "note", "task".
QStringList ParserService::longestFirst(QStringList keys) {
    std::ranges::stable_sort(keys, std::greater{}, [](const QString& key) { return Graphemes::count(key); });
    return keys;
}

QString ParserService::applyVocabularyReplacements(const QString& text, const UserDefaults& defaults) {
    QList<VocabularyReplacement> snippets = VocabularyReplacement::loadAll(defaults);
    // Longer inputs go first, or a snippet for "mail" would break up the text that one for "my
    // mail" is waiting for.
    std::ranges::stable_sort(snippets, std::greater{}, [](const VocabularyReplacement& snippet) {
        return Graphemes::count(snippet.input);
    });
    QString result = text;
    // Each snippet works on the result of those before it, so text put in by one can be replaced
    // by a later one. Matching ignores case and word limits.
    for (const VocabularyReplacement& snippet : snippets) {
        const QString input = snippet.input.trimmed();
        // Qt inserts the replacement around every character when the searched text is empty.
        if (!input.isEmpty())
            result.replace(input, snippet.replacement.trimmed(), Qt::CaseInsensitive);
    }
    return result;
}

QString ParserService::removeFillers(QString query) {
    for (const QString& filler : queryFillers) {
        // Only the query is lower-cased, so the fillers themselves have to be in lower case to
        // match.
        if (!query.toLower().startsWith(filler))
            continue;
        // A filler that is merely the beginning of a longer word stays; it must end the query or
        // be followed by a boundary character.
        if (query.size() > filler.size() && !isBoundary(query[filler.size()]))
            continue;
        // Trimming puts the next word at the start, where the following fillers are tested.
        query = query.mid(filler.size()).trimmed();
    }
    return query;
}
