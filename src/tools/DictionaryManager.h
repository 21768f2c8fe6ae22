#pragma once

#include "tools/PromptDebugInfo.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct Notification;
class UserDefaults;

// The recognition prompt: one comma-separated line of the words the user is likely to say (command
// phrases, custom dictionary words, note keys, snippet keywords) that biases the local engines and the
// cloud providers. The line is cached until a notification says a source may have changed.
//
// The same type carries the dictionary pass, which writes near misses of custom dictionary words in their
// dictionary form.
class DictionaryManager : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype maxPromptLength = 1000; // user-perceived characters

    // Registers the invalidating observers on the shared notification centre.
    // The notes' voice keys, most recently changed first, come from their store (above this layer) through
    // noteVoiceKeys; none: the prompt names no note.
    using NoteVoiceKeys = std::function<QStringList()>;
    explicit DictionaryManager(UserDefaults& defaults, NoteVoiceKeys noteVoiceKeys = {},
                               QObject* parent = nullptr);
    ~DictionaryManager() override;

    // The prompt for the local engines (timed) and for the cloud road; both answer from the cache when
    // it is filled. Safe from any thread.
    QString getWhisperPrompt();
    QString getCachedPrompt();

    // The sources, in prompt order.
    QStringList getMainVoiceKeys() const;
    QStringList getDictionaryWords() const;
    QStringList getTaskVoiceKeys() const;
    QStringList getNoteVoiceKeys() const;
    QStringList getToolVoiceKeys() const;
    QStringList getSnippetKeywords() const;
    static bool isUsefulSnippetKeyword(const QString& keyword);

    void invalidateCache();

    // Diagnostics.
    qint64 cacheHits() const;
    qint64 cacheMisses() const;
    QList<double> buildTimes() const;
    std::optional<QDateTime> lastUpdated() const;
    std::optional<PromptDebugInfo> lastDebugInfo() const;

    // The dictionary pass over a finished transcript; the stored words are read afresh at each call.
    static QString applyDictionaryWords(const QString& text);
    static QString applyDictionaryWords(const QString& text, const UserDefaults& defaults);
    static QStringList loadDictionaryWords(const UserDefaults& defaults);

private:
    struct DictionaryWordEntry {
        QString dictionaryForm;
        QStringList components;
        QString compactForm;
    };

    QString buildPrompt() const;
    void setupNotificationObservers();
    void logPerformance(const QString& message) const;

    static QStringList splitIntoComponents(const QString& word);
    static int levenshteinDistance(const QString& a, const QString& b);
    static bool isNearMatch(const QString& candidate, const QString& compactForm);
    static QStringList tokenize(const QString& text);
    static QString replaceNearMatches(const QString& text, const DictionaryWordEntry& entry);

    UserDefaults& defaults_;
    NoteVoiceKeys noteVoiceKeys_;

    mutable QMutex mutex_; // guards every field below
    std::optional<QString> cachedPrompt_;
    std::optional<QDateTime> lastUpdated_;
    std::optional<PromptDebugInfo> lastDebugInfo_;
    QList<double> buildTimes_;
    qint64 cacheHits_ = 0;
    qint64 cacheMisses_ = 0;
};
