/*
 * Removes the stock phrases that a recognizer adds to speech and decides whether any speech is
 * left. One phrase table drives the cleanup, and the kind of a phrase says where it may be cut.
 * Cleaning tidies the edges, tests the whole text, cuts annotations and fillers, then closing
 * sentences, and tests the whole text again. The patterns are built at program start, so the
 * cleanup must not run from another file's static initializer.
 */
#include "transcription/WhisperOutputCleanup.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

using Option = QRegularExpression::PatternOption;

// How a phrase may be removed; the table order of hallucinationPhrases is kept.
enum class PhraseKind {
    signOff,    // an outro: removed when it is the closing sentence
    filler,     // comma-framed: removed wherever it stands
    annotation, // a bracketed sound note: removed wherever it stands
    aloneOnly,  // an everyday word: removed only when it is the whole text
};

struct Phrase {
    const char* text;
    PhraseKind kind;
};

constexpr Phrase phraseTable[] = {
    {", and the end.", PhraseKind::signOff},
    {"and the end.", PhraseKind::signOff},
    {"the end.", PhraseKind::signOff},
    {"Thank you.", PhraseKind::signOff},
    {"thanks for watching", PhraseKind::signOff},
    {"thanks for watching.", PhraseKind::signOff},
    {"thank you for watching", PhraseKind::signOff},
    {"thank you for watching.", PhraseKind::signOff},
    {"bye bye", PhraseKind::signOff},
    {"bye-bye", PhraseKind::signOff},
    {"goodbye", PhraseKind::signOff},
    {"see you later", PhraseKind::signOff},
    {"see you next time", PhraseKind::signOff},
    {", you know,", PhraseKind::filler},
    {", um,", PhraseKind::filler},
    {", uh,", PhraseKind::filler},
    {", ah,", PhraseKind::filler},
    {"you know", PhraseKind::aloneOnly},
    {"so yeah", PhraseKind::aloneOnly},
    {"so, yeah", PhraseKind::aloneOnly},
    {"anyway", PhraseKind::aloneOnly},
    {"okay", PhraseKind::aloneOnly},
    {"alright", PhraseKind::aloneOnly},
    {"right", PhraseKind::aloneOnly},
    {"well", PhraseKind::aloneOnly},
    {"hmm", PhraseKind::aloneOnly},
    {"mm-hmm", PhraseKind::aloneOnly},
    {"uh-huh", PhraseKind::aloneOnly},
    {"yeah, yeah", PhraseKind::aloneOnly},
    {"no, no", PhraseKind::aloneOnly},
    {"music playing", PhraseKind::signOff},
    {"[music playing]", PhraseKind::annotation},
    {"(music playing)", PhraseKind::annotation},
    {"background music", PhraseKind::signOff},
    {"[background music]", PhraseKind::annotation},
    {"(background music)", PhraseKind::annotation},
};

QRegularExpression pattern(const char* text, QRegularExpression::PatternOptions options = {}) {
    return QRegularExpression(QString::fromUtf8(text), options | Option::UseUnicodePropertiesOption);
}

const QRegularExpression leadingCommas = pattern(R"(^[,\s]+)");
const QRegularExpression trailingCommas = pattern(R"([,\s]+$)");
const QRegularExpression trailingPunctuation = pattern(R"([\s.!?,…]+$)");
// Needs a space after the word, so “Android” keeps its start.
const QRegularExpression leadingAnd = pattern(R"(^and\s+)", Option::CaseInsensitiveOption);
const QRegularExpression trailingDots = pattern(R"(\.{2,}$)");
// Matched against lower-case text, so they carry no case option; the anchors tie them to the whole
// text, so “the.” matches but “the dog” does not.
const QRegularExpression nonSpeechPatterns[] = {
    pattern(R"(^[,\s.]+$)"),
    pattern(R"(^(and|the|a|an|to|of|in|for|with|by)\s*[,.]?$)"),
    pattern(R"(^(um|uh|ah|hmm|mm|oh)\s*[,.]?$)"),
    pattern(R"(^(okay|alright|right|well|so|now|then)\s*[,.]?$)"),
};

// A phrase or text reduced to its words: lower case, without framing commas, spaces or end punctuation.
QString core(const QString& text) {
    QString s = text.toLower();
    s.remove(leadingCommas);
    s.remove(trailingPunctuation);
    return s;
}

bool isOnlyAPhrase(const QString& text) {
    // Both sides are reduced the same way: “Okay...” becomes “okay” and matches, while “okay then”
    // does not.
    const QString words = core(text);
    if (words.isEmpty())
        return false;
    return std::any_of(std::begin(phraseTable), std::end(phraseTable),
                       [&](const Phrase& phrase) { return core(QString::fromUtf8(phrase.text)) == words; });
}

// The phrase as the closing sentence: at the start of the text or after sentence punctuation, followed only
// by spaces and punctuation. A phrase that opens with a comma brings its own boundary.
QRegularExpression signOffPattern(const QString& phrase) {
    // Escaping makes the dot of “Thank you.” literal and required, so a closing “Thank you” after
    // other text stays without its dot; “thanks for watching” matches with or without one.
    const QString escaped = QRegularExpression::escape(phrase);
    // The lookbehind tests the previous mark without consuming it: “We are done. Thank you.”
    // becomes “We are done.”, and “It was the end.” is left alone.
    const QString lead = phrase.startsWith(',') ? QString() : QStringLiteral(R"((?:^|(?<=[.!?…]))\s*)");
    return QRegularExpression(lead + escaped + QStringLiteral(R"([\s.!?…]*$)"),
                              Option::CaseInsensitiveOption | Option::UseUnicodePropertiesOption);
}

QString trimCommas(QString s) {
    s.remove(leadingCommas);
    s.remove(trailingCommas);
    return s;
}

} // namespace

const QStringList& hallucinationPhrases() {
    static const QStringList phrases = [] {
        QStringList list;
        for (const Phrase& phrase : phraseTable)
            list.append(QString::fromUtf8(phrase.text));
        return list;
    }();
    return phrases;
}

QString cleanRecognizedText(const QString& text) {
    QString s = text.trimmed();
    // Commas go first, or the “and” of “, and we left” would not stand at the start.
    s.remove(leadingCommas);
    s.remove(leadingAnd);
    s.replace(trailingDots, QStringLiteral("."));
    if (isOnlyAPhrase(s))
        return {};

    for (const Phrase& phrase : phraseTable) {
        // The framing commas go with the filler: “It is, um, late” becomes “It is late”.
        if (phrase.kind == PhraseKind::annotation || phrase.kind == PhraseKind::filler)
            s.replace(QString::fromUtf8(phrase.text), QString(), Qt::CaseInsensitive);
    }

    // Sign-offs may be stacked ("Thank you. Bye bye."), so strip closing sentences until none is left.
    static const QList<QRegularExpression> signOffs = [] {
        QList<QRegularExpression> patterns;
        for (const Phrase& phrase : phraseTable) {
            if (phrase.kind == PhraseKind::signOff)
                patterns.append(signOffPattern(QString::fromUtf8(phrase.text)));
        }
        return patterns;
    }();
    // “All set. Thank you. Bye bye.” takes three passes: the first cuts “Bye bye.”, the second
    // “Thank you.”, the third changes nothing. The text can only shrink, so the loop ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (const QRegularExpression& pattern : signOffs) {
            const QString before = s;
            s.remove(pattern);
            s = s.trimmed();
            changed = changed || s != before;
        }
    }

    s = trimCommas(s);
    // The cuts can leave a lone everyday word: “Okay. Thanks for watching.” is down to “Okay.”
    // here and becomes empty.
    return isOnlyAPhrase(s) ? QString() : s;
}

bool isMeaninglessTranscription(const QString& text) {
    const QString t = text.trimmed().toLower();

    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, t);
    int characters = 0;
    // Counts user-perceived characters, so a letter with a combining accent is one. Counting stops
    // at three, since more would not change the answer; “ok” gives two and is rejected.
    while (graphemes.toNextBoundary() != -1 && characters < 3)
        ++characters;
    if (characters < 3)
        return true;

    for (const QRegularExpression& nonSpeech : nonSpeechPatterns) {
        if (nonSpeech.match(t).hasMatch())
            return true;
    }

    // Whole code points are needed because a letter outside the basic plane is two UTF-16 units,
    // neither of which is a letter alone.
    const QList<uint> codePoints = t.toUcs4();
    return std::none_of(codePoints.cbegin(), codePoints.cend(),
                        [](uint c) { return QChar::isLetterOrNumber(char32_t(c)); });
}
