#pragma once

#include "tools/DictionaryWord.h"
#include "tools/SharedRecordList.h"
#include "tools/VocabularyReplacement.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

using DictionaryList = SharedRecordList<DictionaryWord>;
using SnippetList = SharedRecordList<VocabularyReplacement>;

namespace WordLists {
// A list over defaults that posts "DictionaryChanged" or "SnippetsChanged" after each save.
std::unique_ptr<DictionaryList> makeDictionary(UserDefaults& defaults);
std::unique_ptr<SnippetList> makeSnippets(UserDefaults& defaults);

// Unicode white space and line breaks off both ends.
QString trimmed(const QString& text);
// Case-insensitive containment of the raw search text; an empty search matches everything.
bool matches(const QString& text, const QString& search);
} // namespace WordLists

// One editor of the dictionary: its own fields and search over the shared list.
class DictionaryViewModel {
public:
    explicit DictionaryViewModel(DictionaryList& list) : list_(list) {}

    QString input;
    QString searchText;
    std::optional<DictionaryWord> editingEntry;

    const QList<DictionaryWord>& entries() const { return list_.entries(); }
    QList<DictionaryWord> filteredEntries() const;
    void addOrUpdateEntry();
    void remove(const DictionaryWord& word) { list_.removeId(word.id); }
    DictionaryList& list() { return list_; }
    const DictionaryList& list() const { return list_; }

private:
    DictionaryList& list_;
};

// One editor of the snippets.
class VocabularyReplacementsViewModel {
public:
    explicit VocabularyReplacementsViewModel(SnippetList& list) : list_(list) {}

    QString input;
    QString replacement;
    QString searchText;
    std::optional<VocabularyReplacement> editingEntry;

    const QList<VocabularyReplacement>& entries() const { return list_.entries(); }
    QList<VocabularyReplacement> filteredEntries() const;
    void addOrUpdateEntry();
    void cancelEditing();
    void remove(const VocabularyReplacement& entry) { list_.removeId(entry.id); }
    SnippetList& list() { return list_; }
    const SnippetList& list() const { return list_; }

private:
    SnippetList& list_;
};
