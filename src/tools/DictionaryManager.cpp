/*
 * Builds the recognition prompt from fixed command phrases, stored words, note keys and snippet
 * keywords, and separately corrects near misses in finished text. The prompt is built on demand
 * under the mutex and kept until an observed notification clears it. The correction pass is static
 * and uses no cache: it loads the words, derives a compact form and components from each, cuts the
 * text into tokens and replaces close ones, one dictionary word after another.
 */
#include "tools/DictionaryManager.h"

#include "core/Graphemes.h"
#include "core/Notifications.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "tools/DictionaryWord.h"
#include "tools/VocabularyReplacement.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <vector>

Q_LOGGING_CATEGORY(lcDictionary, "corvellan.session.dictionary", QtWarningMsg)

namespace {

// Also holds every phrase of the three lists below, so buildPrompt drops their repeats. A phrase
// added only to a shorter list would land after the dictionary words, nearer the cut.
const QStringList mainVoiceKeys = {"tolva insert note", "tolva create note", "tolva copy note",
                                   "tolva create task", "tolva insert task", "tolva filemap",
                                   "tolva perplexity",  "tolva assistant",   "tolva edit"};
const QStringList taskVoiceKeys = {"tolva create task", "tolva insert task"};
const QStringList basicNoteVoiceKeys = {"tolva insert note", "tolva create note", "tolva copy note"};
const QStringList toolVoiceKeys = {"tolva perplexity", "tolva assistant", "tolva edit", "tolva filemap"};
// The trailing space matters: the note key is appended straight to this prefix.
const QString insertNotePrefix = QStringLiteral("tolva insert note ");

// Entries must be lower case, because isUsefulSnippetKeyword lowers the keyword before the lookup.
const QSet<QString> veryCommonWords = {"the",  "and",  "for",  "are",  "but",  "not",  "you",  "all",
                                       "can",  "was",  "one",  "had",  "have", "this", "that", "from",
                                       "they", "with", "will", "been", "what", "said", "when", "come",
                                       "here", "just", "like", "make", "than", "them", "well", "were"};

const QStringList invalidatingNotifications = {Notifications::dictionaryChanged,
                                               Notifications::snippetsChanged, Notifications::notesChanged,
                                               Notifications::activeTaskListChanged};

// Unlike trimmed(), this leaves line breaks in place, so replaceNearMatches still counts a
// line-break token as a word.
QString trimSpacesAndTabs(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.mid(start, end - start);
}

QStringList trimmedNonEmpty(const QStringList& values) {
    QStringList kept;
    for (const QString& value : values) {
        const QString trimmed = value.trimmed();
        if (!trimmed.isEmpty())
            kept << trimmed;
    }
    return kept;
}

bool startsWithUpperCase(const QString& cluster) {
    // Tests the first code point rather than the first QChar, so capitals stored as surrogate
    // pairs are recognised too. An empty cluster is not upper case.
    return !cluster.isEmpty() && QChar::isUpper(cluster.toUcs4().value(0));
}

} // namespace

DictionaryManager::DictionaryManager(UserDefaults& defaults, NoteVoiceKeys noteVoiceKeys, QObject* parent)
    : QObject(parent), defaults_(defaults), noteVoiceKeys_(std::move(noteVoiceKeys)) {
    setupNotificationObservers();
}

DictionaryManager::~DictionaryManager() {
    // The observers capture this, so they must be gone before the object is.
    NotificationCenter::shared().removeObservers(this);
}

void DictionaryManager::setupNotificationObservers() {
    for (const QString& name : invalidatingNotifications) {
        NotificationCenter::shared().addObserver(name, this,
                                                 [this](const Notification&) { invalidateCache(); });
    }
}

// Waits for a build in progress, which holds the same lock, and then discards its result.
// Counters, build times and lastUpdated_ survive.
void DictionaryManager::invalidateCache() {
    QMutexLocker lock(&mutex_);
    cachedPrompt_.reset();
    lastDebugInfo_.reset();
}

QString DictionaryManager::getWhisperPrompt() {
    QElapsedTimer timer;
    timer.start();
    const QString prompt = getCachedPrompt();
    logPerformance(
        QStringLiteral("Total getWhisperPrompt() time: %1ms").arg(timer.nsecsElapsed() / 1e6, 0, 'f', 2));
    return prompt;
}

// The lock is held through the whole build, so threads arriving meanwhile wait and then hit the
// cache instead of building again. noteVoiceKeys_ runs inside that lock on the calling thread: it
// must not call back into the cache, the diagnostics getters or invalidateCache, since the mutex
// is not recursive and would deadlock.
QString DictionaryManager::getCachedPrompt() {
    QMutexLocker lock(&mutex_);
    if (cachedPrompt_) {
        ++cacheHits_;
        return *cachedPrompt_;
    }
    ++cacheMisses_;
    QElapsedTimer timer;
    timer.start();
    const QString prompt = buildPrompt();
    const double elapsedMs = timer.nsecsElapsed() / 1e6;
    // Appended before logging, because logPerformance judges by the last entry.
    buildTimes_ << elapsedMs;
    cachedPrompt_ = prompt;
    lastUpdated_ = QDateTime::currentDateTime();
    logPerformance(QStringLiteral("Built prompt in %1ms").arg(elapsedMs, 0, 'f', 2));
    return prompt;
}

// Keeps the first spelling of entries that differ only in case, at the place where it first
// appears. Source order is therefore priority: whatever comes late, snippet keywords last of all,
// is lost first when the line is too long.
QString DictionaryManager::buildPrompt() const {
    const QStringList entries = getMainVoiceKeys() + getDictionaryWords() + getTaskVoiceKeys() +
                                getNoteVoiceKeys() + getToolVoiceKeys() + getSnippetKeywords();
    QSet<QString> seen;
    QStringList kept;
    for (const QString& entry : entries) {
        const QString folded = entry.toLower();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        kept << entry;
    }
    // The limit applies to the joined line, separators included, so the cut can fall inside an
    // entry.
    return Graphemes::left(kept.join(", "), maxPromptLength);
}

// Called with the lock held, so it reads buildTimes_ directly.
void DictionaryManager::logPerformance(const QString& message) const {
    // Only a last build slower than 50 ms lets a message through. It is logged at debug level,
    // below the category's default of warnings, so that level must be enabled to see it.
    if (message.contains("ms") && !buildTimes_.isEmpty() && buildTimes_.last() > 50.0)
        qCDebug(lcDictionary).noquote() << "⚡ [DictionaryManager] " + message;
}

QStringList DictionaryManager::getMainVoiceKeys() const {
    return mainVoiceKeys;
}

QStringList DictionaryManager::getTaskVoiceKeys() const {
    return taskVoiceKeys;
}

QStringList DictionaryManager::getToolVoiceKeys() const {
    return toolVoiceKeys;
}

QStringList DictionaryManager::getDictionaryWords() const {
    return loadDictionaryWords(defaults_);
}

// The voice keys of the stored notes, most recently changed first, so the prompt's cut drops the oldest.
QStringList DictionaryManager::getNoteVoiceKeys() const {
    QStringList keys = basicNoteVoiceKeys;
    // Calling an empty std::function would throw; without a source the three basic phrases remain.
    if (!noteVoiceKeys_)
        return keys;
    for (const QString& key : noteVoiceKeys_())
        keys << insertNotePrefix + key;
    return keys;
}

// Read as the snippets editor reads them, so a snippet it refuses puts no keyword here either.
QStringList DictionaryManager::getSnippetKeywords() const {
    QStringList inputs;
    for (const VocabularyReplacement& snippet : VocabularyReplacement::loadAll(defaults_))
        inputs << snippet.input;
    QStringList keywords;
    // Trimming comes before the length test, so " a " counts as one character and is dropped.
    for (const QString& input : trimmedNonEmpty(inputs)) {
        if (isUsefulSnippetKeyword(input))
            keywords << input;
    }
    return keywords;
}

// "The" is refused because it matches "the" in the list, while "the end" passes: the whole keyword
// is compared, not its words.
bool DictionaryManager::isUsefulSnippetKeyword(const QString& keyword) {
    return Graphemes::count(keyword) >= 2 && !veryCommonWords.contains(keyword.toLower());
}

qint64 DictionaryManager::cacheHits() const {
    QMutexLocker lock(&mutex_);
    return cacheHits_;
}

qint64 DictionaryManager::cacheMisses() const {
    QMutexLocker lock(&mutex_);
    return cacheMisses_;
}

QList<double> DictionaryManager::buildTimes() const {
    QMutexLocker lock(&mutex_);
    return buildTimes_;
}

// Empty until the first build; after an invalidation it still gives the time of the previous one.
std::optional<QDateTime> DictionaryManager::lastUpdated() const {
    QMutexLocker lock(&mutex_);
    return lastUpdated_;
}

std::optional<PromptDebugInfo> DictionaryManager::lastDebugInfo() const {
    QMutexLocker lock(&mutex_);
    return lastDebugInfo_;
}

// The dictionary pass.

// Read as the dictionary editor reads them: every word the user sees there is applied and prompted.
QStringList DictionaryManager::loadDictionaryWords(const UserDefaults& defaults) {
    QStringList words;
    for (const DictionaryWord& entry : DictionaryWord::loadAll(defaults))
        words << entry.word;
    return trimmedNonEmpty(words);
}

QString DictionaryManager::applyDictionaryWords(const QString& text) {
    return applyDictionaryWords(text, UserDefaults::shared());
}

// Entries run in stored order, each on the previous one's output, so a later word can rewrite what
// an earlier one inserted.
QString DictionaryManager::applyDictionaryWords(const QString& text, const UserDefaults& defaults) {
    QList<DictionaryWordEntry> entries;
    for (const QString& word : loadDictionaryWords(defaults)) {
        const QString form = trimSpacesAndTabs(word);
        // Shorter forms would resemble too many ordinary words.
        if (Graphemes::count(form) < 3)
            continue;
        // For "Git Hub" the components are "git" and "hub" and the compact form is "github".
        entries << DictionaryWordEntry{form, splitIntoComponents(form), form.toLower().remove(' ')};
    }
    QString result = text;
    for (const DictionaryWordEntry& entry : entries)
        result = replaceNearMatches(result, entry);
    return result;
}

// Cuts at spaces and before each capital: "GitHub Pages" gives "git", "hub", "pages", and
// "SwiftUI" gives "swift", "u", "i". The number of parts decides how many spoken words
// replaceNearMatches joins.
QStringList DictionaryManager::splitIntoComponents(const QString& word) {
    QStringList components;
    for (const QString& part : word.split(' ', Qt::SkipEmptyParts)) {
        QString current;
        for (const QString& cluster : Graphemes::split(part)) {
            // A capital at the start of a part opens no new component, as nothing has been
            // gathered yet.
            if (startsWithUpperCase(cluster) && !current.isEmpty()) {
                components << current.toLower();
                current.clear();
            }
            current += cluster;
        }
        if (!current.isEmpty())
            components << current.toLower();
    }
    return components;
}

// Counts the insertions, deletions and substitutions between two strings by user-perceived
// character, so an accented letter costs one edit however it is encoded. Only two rows of the
// table are kept.
int DictionaryManager::levenshteinDistance(const QString& a, const QString& b) {
    const QStringList s = Graphemes::split(a);
    const QStringList t = Graphemes::split(b);
    if (s.isEmpty())
        return int(t.size());
    if (t.isEmpty())
        return int(s.size());
    std::vector<int> previous(t.size() + 1);
    std::vector<int> current(t.size() + 1);
    // Row zero: reaching the first j characters of b from nothing takes j insertions.
    for (qsizetype j = 0; j <= t.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= s.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= t.size(); ++j) {
            const int substitution = previous[j - 1] + (s[i - 1] == t[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        std::swap(previous, current);
    }
    // The finished row was swapped into previous, so the result is there and not in current.
    return previous[t.size()];
}

// Both arguments must already be lower case, and compactForm without spaces. Equality is tested
// first, so a compact form under three characters, such as "ab" from "a b", can still match
// exactly.
bool DictionaryManager::isNearMatch(const QString& candidate, const QString& compactForm) {
    if (candidate == compactForm)
        return true;
    const qsizetype lc = Graphemes::count(candidate);
    const qsizetype lk = Graphemes::count(compactForm);
    if (lc < 3 || lk < 3)
        return false;
    const qsizetype difference = std::abs(lc - lk);
    // Length limit: 2 up to eight characters, 3 from nine. It can refuse what the edit limit would
    // allow: a seven-character form accepts 3 edits but a length difference of only 2.
    if (difference > (lk > 5 ? lk / 3 : 2))
        return false;
    // A third of the length, rounded up: "github" allows (6 + 2) / 3 = 2 edits, so "githob" with
    // one edit matches.
    return levenshteinDistance(candidate, compactForm) <= (lk + 2) / 3;
}

// Separators are kept as tokens, so joining the list gives back the text exactly. A run of
// whitespace is one token, each punctuation mark its own: "don't" becomes "don", "'", "t".
QStringList DictionaryManager::tokenize(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("(\\s+|[\\p{P}])"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    QStringList tokens;
    qsizetype position = 0;
    for (auto it = separators.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedStart() > position)
            tokens << text.mid(position, match.capturedStart() - position);
        tokens << match.captured();
        position = match.capturedEnd();
    }
    if (position < text.size())
        tokens << text.mid(position);
    return tokens;
}

// Walks the words from left to right, trying a run as long as the entry's component list before
// the single word. With "GitHub", the text "git hub" is joined to "github" and replaced as a
// whole.
QString DictionaryManager::replaceNearMatches(const QString& text, const DictionaryWordEntry& entry) {
    static const QRegularExpression punctuation(QStringLiteral("\\p{P}"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    QStringList tokens = tokenize(text);
    // Holds positions in tokens, not the words themselves, so separators can be skipped while
    // matching.
    QList<qsizetype> words;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString trimmed = trimSpacesAndTabs(tokens[i]);
        if (!trimmed.isEmpty() && !trimmed.contains(punctuation))
            words << i;
    }
    const qsizetype n = entry.components.size();
    qsizetype i = 0;
    while (i < words.size()) {
        if (n >= 2 && words.size() - i >= n) {
            QString run;
            for (qsizetype k = 0; k < n; ++k)
                run += tokens[words[i + k]].toLower();
            if (isNearMatch(run, entry.compactForm)) {
                tokens[words[i]] = entry.dictionaryForm;
                // Tokens are emptied, not removed, so the positions in words stay valid. Whatever
                // stood between the joined words goes too.
                for (qsizetype t = words[i] + 1; t <= words[i + n - 1]; ++t)
                    tokens[t].clear();
                i += n;
                continue;
            }
        }
        // Also reached by multi-part entries when the run fails, which catches a name heard as one
        // word, such as "githob".
        if (isNearMatch(tokens[words[i]].toLower(), entry.compactForm))
            tokens[words[i]] = entry.dictionaryForm;
        ++i;
    }
    return tokens.join(QString());
}
