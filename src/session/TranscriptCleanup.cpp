/*
 * Cleans a transcript by running regular expressions over it, one filler at a time, and then
 * repairing what the removals leave behind. filterFillerWords ends by calling
 * capitalizeAfterSentenceEnd, since dropping a first word can leave a sentence starting in lower
 * case.
 */
#include "session/TranscriptCleanup.h"

#include "core/Graphemes.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

namespace {

// Unicode classes for \b, \w and \s, as the transcripts are not only ASCII.
constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;

// Applied in this order, each to the result of the one before. The word boundaries keep "um" from
// matching inside "umm" or "umbrella", so short and long forms both need an entry.
const QStringList fillerWords = {"um",      "uh",      "umm",       "uhh",       "erm",      "err",
                                 "hmm",     "hm",      "mmm",       "mm",        "you know", "I mean",
                                 "sort of", "kind of", "basically", "literally", "actually", "like"};

struct Substitution {
    QString pattern;
    QString replacement;
};

// "like" goes only where it cannot be the verb: at the very start, after a comma, after so/and/but/well.
const QList<Substitution> likeSubstitutions = {
    {R"((?i)^like,?\s+)", ""},
    {R"((?i)(,)\s*like,?\s+)", R"(\1 )"},
    {R"((?i)\b(so|and|but|well)\s+like\s+)", R"(\1 )"},
};

// In the replacement, \1 puts back the first captured group. An invalid pattern leaves the text
// unchanged.
void replaceAll(QString& text, const QString& pattern, const QString& replacement) {
    const QRegularExpression expression(pattern, unicode);
    if (expression.isValid())
        text.replace(expression, replacement);
}

} // namespace

QString filterFillerWords(const QString& text) {
    QString result = text;
    for (const QString& filler : fillerWords) {
        if (filler == "like") {
            for (const Substitution& substitution : likeSubstitutions)
                replaceAll(result, substitution.pattern, substitution.replacement);
        } else {
            // Takes the comma and spaces after the filler too: "So, um, yes" becomes "So, yes".
            replaceAll(result, "(?i)\\b" + QRegularExpression::escape(filler) + "\\b,?\\s*", QString());
        }
    }
    // Repeated because one pass only halves a run: four spaces become two, then one.
    while (result.contains("  "))
        result.replace("  ", " ");
    return capitalizeAfterSentenceEnd(result.trimmed());
}

QString capitalizeAfterSentenceEnd(const QString& text) {
    if (text.isEmpty())
        return text;
    // The first visible character may span several UTF-16 units, so it is cut by grapheme and the
    // rest starts at its size.
    const QString first = Graphemes::left(text, 1);
    QString result = first.toUpper() + text.mid(first.size());

    static const QRegularExpression sentenceStart(QStringLiteral(R"(([.!?])\s+(\w))"), unicode);
    QList<QRegularExpressionMatch> matches;
    for (auto it = sentenceStart.globalMatch(result); it.hasNext();)
        matches << it.next();
    // Works from the last match to the first, because upper-casing can lengthen the text ("ß"
    // becomes "SS") and would shift the offsets of later matches.
    for (auto it = matches.crbegin(); it != matches.crend(); ++it)
        result.replace(it->capturedStart(2), it->capturedLength(2), it->captured(2).toUpper());
    return result;
}
