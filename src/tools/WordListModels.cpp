/*
 * Holds the editing logic behind the dictionary and snippet screens. Each view model keeps its own
 * field text, search text and entry being edited, while the records sit in a shared list that it
 * refers to but does not own. Adding trims the fields, then replaces the edited record or appends
 * a new one.
 */
#include "tools/WordListModels.h"

#include "core/Notifications.h"

namespace WordLists {

std::unique_ptr<DictionaryList> makeDictionary(UserDefaults& defaults) {
    return std::make_unique<DictionaryList>(
        defaults, DictionaryWord::storageKey, Notifications::dictionaryChanged,
        [] { NotificationCenter::shared().post(Notifications::dictionaryChanged); });
}

std::unique_ptr<SnippetList> makeSnippets(UserDefaults& defaults) {
    return std::make_unique<SnippetList>(
        defaults, VocabularyReplacement::storageKey, Notifications::snippetsChanged,
        [] { NotificationCenter::shared().post(Notifications::snippetsChanged); });
}

QString trimmed(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    // Narrows a half-open range from both ends: "  a b " ends with start 2 and end 5, giving "a
    // b". For blank text start meets end and the result is empty.
    while (start < end && text.at(start).isSpace())
        ++start;
    while (end > start && text.at(end - 1).isSpace())
        --end;
    return text.mid(start, end - start);
}

bool matches(const QString& text, const QString& search) {
    return search.isEmpty() || text.contains(search, Qt::CaseInsensitive);
}

} // namespace WordLists

QList<DictionaryWord> DictionaryViewModel::filteredEntries() const {
    QList<DictionaryWord> result;
    for (const DictionaryWord& entry : entries()) {
        if (WordLists::matches(entry.word, searchText))
            result << entry;
    }
    return result;
}

void DictionaryViewModel::addOrUpdateEntry() {
    const QString word = WordLists::trimmed(input);
    if (word.isEmpty())
        return;
    input.clear();
    if (editingEntry) {
        // Copying the edited entry keeps its id, so only the word changes.
        DictionaryWord updated = *editingEntry;
        updated.word = word;
        // If replace returns false, the word is not lost: control falls through and appends it as
        // a new entry.
        if (list_.replace(*editingEntry, updated)) {
            editingEntry.reset();
            return;
        }
    }
    list_.append(DictionaryWord{.word = word});
}

QList<VocabularyReplacement> VocabularyReplacementsViewModel::filteredEntries() const {
    QList<VocabularyReplacement> result;
    for (const VocabularyReplacement& entry : entries()) {
        if (WordLists::matches(entry.input, searchText) || WordLists::matches(entry.replacement, searchText))
            result << entry;
    }
    return result;
}

void VocabularyReplacementsViewModel::addOrUpdateEntry() {
    const QString in = WordLists::trimmed(input);
    // Only the input is required; an empty replacement is accepted. A blank input returns before
    // either field is cleared.
    if (in.isEmpty())
        return;
    const QString out = WordLists::trimmed(replacement);
    input.clear();
    replacement.clear();
    if (editingEntry) {
        const VocabularyReplacement updated{.id = editingEntry->id, .input = in, .replacement = out};
        if (list_.replace(*editingEntry, updated)) {
            editingEntry.reset();
            return;
        }
    }
    list_.append(VocabularyReplacement{.input = in, .replacement = out});
}

void VocabularyReplacementsViewModel::cancelEditing() {
    editingEntry.reset();
    input.clear();
    replacement.clear();
}
