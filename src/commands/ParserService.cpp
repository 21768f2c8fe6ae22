/*
 * Takes one dictated transcript through the voice commands and returns the text to deliver. The
 * commands that create a note or task run first: success ends the pass with an empty string, while
 * nullopt, for a key not found or an item not stored, lets the words go on. The text then passes
 * through note insertion, note keys, task numbers, tools, vocabulary and, if no tool changed it,
 * the mode rewrite. New notes and tasks are stored at once under the spoken words and named later
 * by a model's reply through afterReply, whereas tool replies are waited for. Context carries one
 * dictation's selection, pasteboard text and waits between the steps.
 */
#include "commands/ParserService.h"

#include "cloud/LanguageModelSettings.h"
#include "commands/CommandPhrases.h"
#include "commands/ParserPatterns.h"
#include "commands/ReplyWaits.h"
#include "core/Graphemes.h"
#include "core/Notifications.h"
#include "core/StoredValue.h"
#include "notes/NoteItem.h"
#include "notes/NotesManager.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "tools/ToolSettingsStore.h"
#include "tools/VocabularyReplacement.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

using ParserPatterns::isBoundary;
using ParserPatterns::pattern;

// Appended to a key so that the match also swallows the punctuation and spaces dictated after it.
// In "tolva insert note, shopping" the key takes 17 characters and ", " two more, so the match
// ends at 19 and the rest starts at "shopping". The hyphen stands last in the class to be read
// literally.
constexpr auto separators = "[ \\t\\n\\r\\f.,:;!?-]*";

// Every match of expression in text replaced by replacement, inserted as written ("$1" and "\" included).
QString replaceLiterally(const QString& text, const QRegularExpression& expression,
                         const QString& replacement) {
    // An expression that did not compile leaves the text as it was.
    if (!expression.isValid())
        return text;
    QString result;
    qsizetype last = 0;
    for (auto it = expression.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Copies the untouched stretch between the previous match and this one; the tail after the
        // last match is added behind the loop. Matches come from the original text, so a
        // replacement is not searched again within this call.
        result += QStringView(text).mid(last, match.capturedStart() - last);
        result += replacement;
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

// Half-open range in the searched text: end lies behind the trailing separators, so mid(end) is
// what was said after the command and left(start) what was said before it.
struct KeyMatch {
    qsizetype start = 0;
    qsizetype end = 0;
};

// The first key of keys (longest first) found in text with its trailing separators; anchored: the key and
// separators must make up the whole text.
std::optional<KeyMatch> findCommandKey(const QStringList& keys, const QString& text, bool anchored) {
    // The key lists are fixed: each pattern is compiled once per thread, not once per dictation.
    thread_local QHash<QString, QRegularExpression> compiled;
    // The order of the keys decides, not their place in the text: a longer key found late wins
    // over a shorter one found early.
    for (const QString& key : ParserService::longestFirst(keys)) {
        QString source = QRegularExpression::escape(key.toLower()) + separators;
        if (anchored)
            source = "^" + source + "$";
        // The finished source is the cache key, so the anchored and the unanchored form of the
        // same command phrase are kept as two entries.
        auto found = compiled.constFind(source);
        if (found == compiled.constEnd())
            found = compiled.insert(source, pattern(source, true));
        // The reference points into the hash and holds only until the next insert, which can come
        // no sooner than the next round of the loop.
        const QRegularExpression& expression = *found;
        if (!expression.isValid())
            continue;
        const QRegularExpressionMatch match = expression.match(text);
        if (match.hasMatch())
            return KeyMatch{match.capturedStart(), match.capturedEnd()};
    }
    return std::nullopt;
}

// The id is looked up in enabledTools() and picks the branch in processToolCommand; the keys are
// the spoken phrases, compared in lower case.
struct VoiceTool {
    QString id;
    QStringList keys;
};
// The order here is the order in which processToolCommands tries the tools, so it also decides
// whose output a later tool gets to see.
const QList<VoiceTool> voiceTools{{"perplexity", {"Tolva, Perplexity", "tolva perplexity"}},
                                  {"assistant", {"tolva, assistant", "tolva assistant"}},
                                  {"ai_edit", {"tolva, edit", "tolva edit"}}};

// Any id but "perplexity" is named Assistant. The edit tool does not come through here, since
// processToolCommand hands it to performAIEdit first.
QString toolName(const QString& toolId) {
    return toolId == "perplexity" ? QStringLiteral("Perplexity") : QStringLiteral("Assistant");
}

// A plain API error with status 401 counts as well, so a rejected key gives the same hint to the
// settings as an absent one.
bool meansMissingKey(const ProviderError& error) {
    return error.kind == ProviderError::Kind::missingAPIKey ||
           error.kind == ProviderError::Kind::unauthorized ||
           (error.kind == ProviderError::Kind::apiError && error.statusCode == 401);
}

// Blocks until the reply is there or the wait is given up, which yields nullopt. The dictation's
// own waits are used when the context has them; otherwise a temporary one serves this single call.
template <typename T>
std::optional<T> waitFor(QFuture<T> future, const ParserService::Context& context, int budgetMs = -1) {
    if (context.waits)
        return context.waits->waitFor(std::move(future), budgetMs);
    return ReplyWaits().waitFor(std::move(future), budgetMs);
}

} // namespace

const QStringList& ParserService::createNoteKeys() {
    return CommandPhrases::createNote;
}
const QStringList& ParserService::copyNoteKeys() {
    return CommandPhrases::copyNote;
}
const QStringList& ParserService::createTaskKeys() {
    return CommandPhrases::createTask;
}
// Keys are matched literally, inner commas included, so each of the two gaps is listed with and
// without a comma: two times two spellings.
const QStringList ParserService::insertNoteKeys{"tolva insert note", "tolva, insert note",
                                                "tolva insert, note", "tolva, insert, note"};
const QStringList ParserService::insertTaskKeys{"tolva insert task", "tolva, insert task",
                                                "tolva insert, task", "tolva, insert, task"};
const QStringList ParserService::queryFillers{"what's",     "what is", "whats",   "tell me",
                                              "search for", "find",    "about",   "the",
                                              "a",          "an",      "can you", "please"};

// The reply takes the place of the user's text as it stands, which is why the rules forbid any
// talk around it. performAIEdit still strips code fences afterwards, as a model may add them in
// spite of the rule.
QString ParserService::editorPrompt() {
    const QString fence = QStringLiteral("```");
    return QStringList{
        "You are a precise text editor. Your ONLY job is to edit the provided text according to the "
        "instruction and return the result.",
        "",
        "CRITICAL RULES — follow these for ALL inputs (code AND prose):",
        "- Return ONLY the edited text. Nothing else.",
        "- NO explanations, NO preamble, NO commentary, NO conversation.",
        "- NO phrases like \"Here is...\", \"Sure!\", \"I've updated...\", \"Here's the edited version:\".",
        "- Do NOT repeat or reference the instruction in your output.",
        "- Do NOT wrap output in markdown (no " + fence + ").",
        "- Do NOT add quotation marks around the result.",
        "- If the input is code: preserve exact indentation, spacing, tabs, and newlines.",
        "- If the input is prose: keep paragraph breaks and punctuation styles.",
        "- If the instruction asks to add or change something, make that change and return the FULL edited "
        "text.",
        "- Your response must be usable as a direct replacement for the original text with zero "
        "post-processing."}
        .join('\n');
}

ParserService::ParserService(Services services) : services_(std::move(services)) {}

// The pass.

QString ParserService::parseTranscription(const QString& transcript, Context& context) {
    // Without a database the commands cannot act; the words go out as spoken.
    if (!services_.database.db())
        return transcript;
    // An artefact yields empty text but leaves handledCommand unset, so the caller can tell it
    // from a command that was carried out.
    if (isArtefact(transcript))
        return QString();
    // Each command is tried only while the ones before it returned nullopt. An empty string is a
    // handled command, not a missing result, so test the optional and never the string's
    // emptiness.
    std::optional<QString> handled = processTolvaCreateNoteCommand(transcript, context);
    if (!handled)
        handled = processTolvaCopyCommand(transcript, context);
    if (!handled)
        handled = processTolvaCreateTaskCommand(transcript, context);
    if (handled) {
        context.handledCommand = true;
        return *handled;
    }

    // The order matters: text brought in by a note is already in place when note keys, task
    // numbers and tool phrases are looked for, so these steps see it too.
    QString text = processTolvaInsertNoteCommand(transcript);
    text = substituteNotes(text);
    const QString toolInput = replaceTaskVoiceKeys(text);
    const QString toolOutput = processToolCommands(toolInput, context);
    QString result = applyVocabularyReplacements(toolOutput, services_.defaults);
    // Equal input and output means that no tool altered the text. The comparison uses the text
    // before the vocabulary step, since a replaced word must not pass for a tool's answer and
    // suppress the rewrite. If the rewrite gives no result within its budget, the text goes out
    // without it.
    if (toolOutput == toolInput && context.rewrite && services_.applyMode) {
        if (auto rewritten = waitFor(services_.applyMode(result), context, context.modeBudgetMs))
            result = *rewritten;
    }
    // The selection belongs to this dictation alone and must not reach the next one through the
    // same context.
    context.capturedSelectedText.reset();
    return result;
}

// Notes.

QList<ParserService::Note> ParserService::fetchNotes(const QString& text,
                                                     const std::optional<QString>& category) const {
    // Returns the matching notes in the order the store gives them, which
    // processTolvaInsertNoteCommand relies on when it takes the first. Without an active list the
    // query names no list, and a category of nullopt names no category.
    QList<Note> found;
    if (!services_.database.db())
        return found;
    const std::optional<NotesList> active = services_.notes.activeList();
    const QString lowered = text.toLower();
    for (Note& note :
         services_.notes.storedNotes(active ? std::optional(active->id) : std::nullopt, category)) {
        if (matchesVoiceKey(note.voiceKey.toLower(), lowered))
            found.append(std::move(note));
    }
    return found;
}

// Stores the note before asking for a name, so the words are kept even if the request fails. False
// means that nothing was stored, and the callers then let the transcript go on as ordinary text.
bool ParserService::createNote(const QString& content, const Context& context) {
    // An active list that was deleted falls back to the newest list, as the notes screen does.
    const std::optional<NotesList> active = services_.notes.listForNewNote();
    if (!active)
        return false;
    NoteItem note;
    note.id = QUuid::createUuid();
    note.listId = active->id;
    note.voiceKey = content;
    note.noteText = content;
    note.category = QStringLiteral("General");
    if (!services_.notes.insertNote(note))
        return false;
    nameNote(StoredValue::uuidText(note.id), content, context);
    return true;
}

// Returns without waiting for the reply. The result is applied through followUp if that is set;
// otherwise it is applied directly, on whichever thread finishes the future, or in this very call
// if it has already finished. What apply captures must therefore outlive the request.
void ParserService::afterReply(QFuture<ProviderCall::Result> future, const Context& context,
                               std::function<void(const ProviderCall::Result&)> apply) {
    // The dictation's watchdog bounds the request: it is aborted when its job is abandoned.
    if (context.waits)
        context.waits->bind(future);
    const auto run = [schedule = services_.followUp,
                      apply = std::move(apply)](const ProviderCall::Result& reply) {
        if (schedule)
            schedule([apply, reply] { apply(reply); });
        else
            apply(reply);
    };
    // An aborted request is one that failed: the command's first values stay and it is still announced.
    future.then(QtFuture::Launch::Sync, run).onCanceled([run] {
        run(std::unexpected(ProviderError::fromTransport(TransportError{TransportError::Kind::cancelled})));
    });
}

// Asks for a JSON object with a title and a voice key. The callback holds the notes manager by
// reference, so the manager must still exist when the reply is applied.
void ParserService::nameNote(const QString& noteId, const QString& content, const Context& context) {
    const QList<ChatMessage> messages{{{"role", "system"}, {"content", namingPrompt}},
                                      {{"role", "user"}, {"content", content}}};
    NotesManager& notes = services_.notes;
    afterReply(services_.chat(messages, ProviderType::openAI, true), context,
               [&notes, noteId, content](const ProviderCall::Result& reply) {
                   std::optional<QString> title;
                   std::optional<QString> voiceKey;
                   if (reply) {
                       const QJsonDocument document = QJsonDocument::fromJson(reply->toUtf8());
                       const QJsonObject object = document.object();
                       // One value that is not a string discards the whole reply, so a title is
                       // not taken from an object whose voice key is malformed. An object lacking
                       // one of the two names still supplies the other.
                       const bool allStrings = std::ranges::all_of(
                           object, [](const QJsonValueConstRef& value) { return value.isString(); });
                       if (document.isObject() && allStrings) {
                           if (object.contains("title"))
                               title = object.value("title").toString();
                           if (object.contains("voiceKey"))
                               voiceKey = object.value("voiceKey").toString();
                       }
                   }
                   // On a failed or unusable reply the spoken words remain the voice key and the
                   // title is empty. The notification is posted after the naming, so its receivers
                   // find the note in its final form.
                   notes.nameNote(noteId, voiceKey.value_or(content), title.value_or(QString()));
                   NotificationCenter::shared().post(
                       Notifications::createNoteWithText, nullptr,
                       {{NotificationKeys::noteText, content}, {NotificationKeys::noteId, noteId}});
               });
}

// Takes everything after the key as the note; words spoken before the key are dropped once the
// note is stored. A key with nothing after it is no command, and the transcript is delivered.
std::optional<QString> ParserService::processTolvaCreateNoteCommand(const QString& transcript,
                                                                    const Context& context) {
    const auto match = findCommandKey(createNoteKeys(), transcript, false);
    if (!match)
        return std::nullopt;
    const QString content = transcript.mid(match->end).trimmed();
    if (content.isEmpty() || !createNote(content, context))
        return std::nullopt;
    return QString();
}

// The match is anchored: the phrase must be the whole transcript, apart from separators after it,
// so mentioning it within a sentence stores nothing.
std::optional<QString> ParserService::processTolvaCopyCommand(const QString& transcript, Context& context) {
    if (!findCommandKey(copyNoteKeys(), transcript.trimmed(), true))
        return std::nullopt;
    QString text = context.capturedSelectedText.value_or(QString());
    if (text.isEmpty())
        text = QString::fromUtf8(copyNoteFallback);
    // Trimming comes first to expose the outer commas and again last for the spaces behind them: "
    // , milk, " becomes ", milk,", then " milk", then "milk". A selection of nothing but commas
    // ends up empty and creates no note.
    text = text.trimmed();
    while (text.startsWith(u','))
        text.remove(0, 1);
    while (text.endsWith(u','))
        text.chop(1);
    text = text.trimmed();
    if (text.isEmpty() || !createNote(text, context))
        return std::nullopt;
    // Cleared only after the note is stored; a failed attempt leaves the selection in the context
    // for the rest of the pass.
    context.capturedSelectedText.reset();
    return QString();
}

// The words after the key serve only to find the note and do not appear in the result. "Send it to
// tolva insert note office" becomes "Send it to" plus a space and the note's text. If no note
// matches, the transcript is returned with the spoken command still in it.
QString ParserService::processTolvaInsertNoteCommand(const QString& transcript) {
    const auto match = findCommandKey(insertNoteKeys, transcript, false);
    if (!match)
        return transcript;
    const QList<Note> notes = fetchNotes(transcript.mid(match->end).trimmed(), std::nullopt);
    if (notes.isEmpty())
        return transcript;
    const Note& note = notes.first();
    const QString before = transcript.left(match->start).trimmed();
    const QString result = before.isEmpty() ? note.noteText : before + " " + note.noteText;
    services_.notes.incrementUses(note.id);
    if (services_.incrementNotesUsed)
        services_.incrementNotesUsed(1);
    return result;
}

QString ParserService::substituteNotes(const QString& text) {
    QList<Note> notes = fetchNotes(text, QString::fromLatin1(substituteCategory));
    if (notes.isEmpty())
        return text;
    // Longer voice keys go first so that a short one cannot break them up: with "address" and
    // "home address", the text "my home address" must be replaced by the second. Keys of equal
    // length keep the store's order.
    std::ranges::stable_sort(notes, std::greater{},
                             [](const Note& note) { return Graphemes::count(note.voiceKey); });
    QString result = text;
    for (const Note& note : notes) {
        // The search runs on the text as changed so far, so a key may have vanished into a longer
        // one; such a note is skipped and not counted as used. Only the first occurrence of each
        // key is replaced.
        const qsizetype at = result.indexOf(note.voiceKey, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        result.replace(at, note.voiceKey.size(), note.noteText);
        services_.notes.incrementUses(note.id);
        if (services_.incrementNotesUsed)
            services_.incrementNotesUsed(1);
    }
    return normalizePunctuation(result);
}

// Tasks.

bool ParserService::createTask(const QString& content, const Context& context) {
    // Both callbacks are needed to store a task; without them, or without an active list, the
    // command is declined before anything is changed.
    const Tasks& tasks = services_.tasks;
    if (!tasks.activeTaskList || !tasks.addTask)
        return false;
    const std::optional<TaskList> list = tasks.activeTaskList();
    if (!list)
        return false;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const TaskItem task{.id = QUuid::createUuid(),
                        .title = content,
                        .description = content,
                        .status = TaskStatus::todo,
                        .isBookmarked = false,
                        .createdAt = now,
                        .updatedAt = now,
                        .listId = list->id,
                        .sortOrder = 0,
                        .isHighlighted = false};
    // A task that was not stored is no command: the words are delivered instead.
    if (!tasks.addTask(task))
        return false;
    if (tasks.showTasks)
        tasks.showTasks();
    // Comes after addTask because the reply changes the stored task by its id.
    titleTask(task, context);
    return true;
}

void ParserService::titleTask(const TaskItem& task, const Context& context) {
    const QList<ChatMessage> messages{{{"role", "system"}, {"content", titlePrompt}},
                                      {{"role", "user"}, {"content", task.description}}};
    // Copied into the callback, as the reply may arrive long after this call has returned.
    const Tasks tasks = services_.tasks;
    afterReply(services_.chat(messages, ProviderType::openAI, std::nullopt), context,
               [tasks, task](const ProviderCall::Result& reply) {
                   const bool generated = reply.has_value();
                   // The reply is used as the title word for word, with no JSON as for notes. A
                   // failed request falls back to the description, which holds the spoken words.
                   const QString title = generated ? *reply : task.description;
                   // Only the title and its time: status, bookmark and order changed meanwhile stay.
                   if (tasks.retitle && tasks.retitle(task.id, title, QDateTime::currentDateTimeUtc()) &&
                       tasks.storeChanged)
                       tasks.storeChanged();
               });
}

std::optional<QString> ParserService::processTolvaCreateTaskCommand(const QString& transcript,
                                                                    const Context& context) {
    const auto match = findCommandKey(createTaskKeys(), transcript, false);
    if (!match)
        return std::nullopt;
    const QString content = transcript.mid(match->end).trimmed();
    if (content.isEmpty() || !createTask(content, context))
        return std::nullopt;
    return QString();
}

// Replaces a spoken task number by the task itself. Numbers are positions in the active list
// counted from 1, as digits or words: "tolva insert task #2" gives the second task as "title:
// description", or the title alone if it has no description.
QString ParserService::replaceTaskVoiceKeys(const QString& text) const {
    if (!services_.tasks.activeTaskList)
        return text;
    const std::optional<TaskList> list = services_.tasks.activeTaskList();
    if (!list)
        return text;
    QString result = text;
    for (const QString& key : longestFirst(insertTaskKeys)) {
        // Every pattern below starts with the key: a text without it needs none of them compiled.
        if (!result.contains(key.trimmed(), Qt::CaseInsensitive))
            continue;
        const QString escapedKey = QRegularExpression::escape(key.trimmed().toLower());
        for (qsizetype i = 0; i < list->tasks.size(); ++i) {
            const TaskItem& task = list->tasks[i];
            const int position = int(i + 1);
            const QString replacement =
                task.description.isEmpty() ? task.title : task.title + ": " + task.description;
            for (const QString& number : {QString::number(position), numberToWords(position)}) {
                // The surroundings are only looked at, not consumed, so the punctuation around the
                // command stays. The lookahead also keeps position 1 from matching the start of
                // "12", as the "2" behind it is neither a separator nor the end.
                const QString source = "(?<=^|[\\s.,;:!?-])" + escapedKey + "[\\s]*#?[\\s]*" +
                                       QRegularExpression::escape(number) + "(?=[\\s.,;:!?-]|$)";
                result = replaceLiterally(result, pattern(source, true), replacement);
            }
        }
    }
    return result;
}

// Tools.

std::set<QString> ParserService::enabledTools() const {
    // The set also holds switches that have no entry in voiceTools, so a set that is not empty
    // does not mean that a spoken tool is enabled.
    std::set<QString> enabled;
    for (const char* tool : {"perplexity", "assistant", "ai_edit", "file_helper", "return_mode"}) {
        if (ToolSettingsStore::enabledKey(QString::fromLatin1(tool), services_.defaults))
            enabled.insert(QString::fromLatin1(tool));
    }
    return enabled;
}

// Takes the stored choice if it is verified, then the first verified provider in the fixed order
// below. OpenAI is the last resort even when unverified, so callers always get a provider to ask.
ProviderType ParserService::preferredLLMProvider() const {
    const auto verified = [this](ProviderType provider) {
        return services_.isProviderVerified && services_.isProviderVerified(provider.toRawValue());
    };
    const QString preferred = services_.defaults.stringValue(
        QStringLiteral("corvellan_preferred_llm_provider"), QStringLiteral("openai"));
    if (const auto provider = ProviderType::fromRawValue(preferred); provider && verified(*provider))
        return *provider;
    for (const ProviderType provider :
         {ProviderType::openAI, ProviderType::openRouter, ProviderType::custom, ProviderType::groq}) {
        if (verified(provider))
            return provider;
    }
    return ProviderType::openAI;
}

QString ParserService::processToolCommands(const QString& text, const Context& context) {
    const std::set<QString> enabled = enabledTools();
    if (enabled.empty())
        return text;
    QString current = text;
    for (const VoiceTool& tool : voiceTools) {
        if (!enabled.contains(tool.id))
            continue;
        for (const QString& key : longestFirst(tool.keys)) {
            // The first key that yields a result ends the search for this tool, so a tool acts at
            // most once per dictation. The next tool then works on the changed text.
            if (auto result = processToolCommand(current, tool.id, key, context)) {
                current = *result;
                break;
            }
        }
    }
    return current;
}

std::optional<QString> ParserService::processToolCommand(const QString& text, const QString& toolId,
                                                         const QString& key, const Context& context) {
    const QString lowered = text.toLower();
    const QString loweredKey = key.toLower();
    if (lowered.isEmpty() || loweredKey.isEmpty())
        return std::nullopt;
    // Looks for the first occurrence that stands as a phrase of its own. In "tolva editor" the key
    // "tolva edit" is followed by "o", which is no boundary, so the search moves on by one
    // character.
    qsizetype at = lowered.indexOf(loweredKey);
    while (at >= 0) {
        const qsizetype end = at + loweredKey.size();
        const bool startsWell = at == 0 || isBoundary(lowered[at - 1]);
        const bool endsWell = end >= lowered.size() || isBoundary(lowered[end]);
        if (startsWell && endsWell)
            break;
        at = lowered.indexOf(loweredKey, at + 1);
    }
    if (at < 0)
        return std::nullopt;
    // What follows the key is the query. If nothing is left without the filler words, the tool is
    // not called and the text stays as spoken.
    const QString query = removeFillers(text.mid(at + loweredKey.size()).trimmed());
    if (query.isEmpty())
        return std::nullopt;
    // The edited text becomes the entire result; unlike with the other tools, words spoken before
    // the key are not put in front of it.
    if (toolId == "ai_edit")
        return performAIEdit(query, context);
    const QString answer = executeTool(toolId, query, context);
    // Words before the key are kept ahead of the answer, except for a lone "tolva", which is
    // treated as a repeated start of the command.
    const QString kept = text.left(at).trimmed();
    if (!kept.isEmpty() && kept.toLower() != "tolva")
        return kept + " " + answer;
    return answer;
}

// Failures come back as ordinary text too, so the user sees the message where the answer would
// have been.
QString ParserService::executeTool(const QString& toolId, const QString& query, const Context& context) {
    std::optional<ProviderCall::Result> reply;
    QString providerName;
    if (toolId == "perplexity") {
        providerName = QStringLiteral("Perplexity");
        const bool sources =
            services_.defaults.boolValue(ToolSettingsStore::perplexityIncludeSourcesKey, false);
        if (services_.search)
            reply = waitFor(services_.search(query, QStringLiteral("sonar"), sources), context);
    } else {
        // The assistant may answer through any provider; the message names OpenAI all the same.
        providerName = QStringLiteral("OpenAI");
        const QList<ChatMessage> messages{{{"role", "system"}, {"content", "You are a helpful assistant."}},
                                          {{"role", "user"}, {"content", query}}};
        if (services_.chat)
            reply = waitFor(services_.chat(messages, preferredLLMProvider(), std::nullopt), context);
    }
    const QString name = toolName(toolId);
    // Two layers are told apart here: the outer optional is empty when no reply was obtained at
    // all, while the inner result holds either the provider's answer or its error.
    if (!reply)
        return "❌ " + name + " failed: the request was cancelled";
    if (*reply)
        return **reply;
    const ProviderError& error = reply->error();
    if (meansMissingKey(error))
        return "❌ " + name + ": Missing API Key for " + providerName +
               ". Please add it in Settings Providers.";
    return "❌ " + name + ": " + error.description();
}

// Edits the context's pasteboard text, not capturedSelectedText. With nothing to edit, a fixed
// message is returned and no request is made.
QString ParserService::performAIEdit(const QString& instruction, const Context& context) {
    const QString original = context.pasteboardText.value_or(QString());
    if (original.isEmpty())
        return QString::fromUtf8(noTextToEdit);
    const QList<ChatMessage> messages{
        {{"role", "system"}, {"content", editorPrompt()}},
        {{"role", "user"}, {"content", "Instruction: " + instruction + "\n\nText: " + original}}};
    std::optional<ProviderCall::Result> reply;
    if (services_.chat)
        reply = waitFor(services_.chat(messages, preferredLLMProvider(), std::nullopt), context);
    if (!reply)
        return QStringLiteral("❌ AI Edit failed: the request was cancelled");
    if (*reply)
        return stripCodeFences(**reply);
    if (meansMissingKey(reply->error()))
        return QStringLiteral(
            "❌ AI Edit: Missing API key. Please configure a provider in Settings → Providers.");
    return "❌ AI Edit: " + reply->error().description();
}
