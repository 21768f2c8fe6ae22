/*
 * Turns a user's command into a task list, or rewrites one task's text, through a chat language
 * model. Both operations first resolve the provider and model inside a keychain job, then send the
 * conversation, and deliver the outcome through a future. Generating takes two chat calls in
 * sequence: the first writes a specification, the second turns it into a JSON array of tasks,
 * which is parsed and numbered. Errors travel as values in the result, and the first one ends the
 * chain. The continuations hold plain pointers, so this object and the chat service must outlive a
 * running request.
 */
#include "tasks/TasksAPI.h"

#include "cloud/LanguageModelSettings.h"
#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QUuid>

#include <memory>

namespace {

namespace S = LanguageModelSettings;

// The result must be added before finish, since a finished promise ignores later results. Each
// path through a chain calls this exactly once.
template <typename T> void finish(const std::shared_ptr<QPromise<T>>& promise, T result) {
    promise->addResult(std::move(result));
    promise->finish();
}

OpenAIService::ChatMessage message(const QString& role, const QString& content) {
    return {{QStringLiteral("role"), role}, {QStringLiteral("content"), content}};
}

QList<OpenAIService::ChatMessage> conversation(const QString& system, const QString& user) {
    return {message(QStringLiteral("system"), system), message(QStringLiteral("user"), user)};
}

} // namespace

TasksAPI::TasksAPI(OpenAIService& chat, KeychainManager& keychain, UserDefaults& defaults)
    : chat_(chat), keychain_(keychain), defaults_(defaults) {}

// Picks the preferred provider only if it is usable, otherwise OpenAI. With "groq" preferred but
// no Groq key stored, for example, the answer is OpenAI with its configured model.
std::pair<ProviderType, QString> TasksAPI::resolveModel() const {
    const auto text = [this](const char* key, const char* fallback) {
        const QVariant value = defaults_.value(QLatin1String(key));
        // The fallback applies only when the setting is absent; a stored empty text is returned as
        // it is.
        return value.isValid() ? value.toString() : QString::fromLatin1(fallback);
    };
    const auto hasKey = [this](ProviderType provider) {
        return keychain_.getAPIKey(provider.toRawValue()).has_value();
    };
    const QString preferred = text(S::preferredProviderKey, "openai");
    if (preferred == QLatin1String("groq") && hasKey(ProviderType::groq))
        return {ProviderType::groq, S::groqModel};
    if (preferred == QLatin1String("openrouter") && hasKey(ProviderType::openRouter))
        return {ProviderType::openRouter, text(S::openRouterModelKey, S::defaultOpenRouterModel)};
    // A custom provider counts as usable with either a key or a base URL, so a server that needs
    // no key can be chosen.
    if (preferred == QLatin1String("custom") &&
        (hasKey(ProviderType::custom) || !text(ProviderType::customBaseURLKey, "").isEmpty()))
        return {ProviderType::custom, text(S::customModelNameKey, S::defaultCustomModel)};
    // No key is checked for OpenAI, so there is always an answer and a missing key is not reported
    // here.
    return {ProviderType::openAI, text(S::openAIModelKey, S::defaultOpenAIModel)};
}

std::expected<QList<TasksAPI::ExtractedTask>, ProviderError>
TasksAPI::parseExtractedTasks(const QString& reply) {
    static const QString fence = QStringLiteral("```");
    // Tested before the plain fence, which is its prefix. In the other order "json" would stay in
    // front of the array and the parse would fail.
    static const QString jsonFence = QStringLiteral("```json");
    QString text = reply.trimmed();
    // Only the fences around the reply go: a task's own text may hold them too.
    if (text.startsWith(jsonFence))
        text.remove(0, jsonFence.size());
    else if (text.startsWith(fence))
        text.remove(0, fence.size());
    // Checked separately from the opening fence, so a reply with only one of the two still loses
    // it.
    if (text.endsWith(fence))
        text.chop(fence.size());
    text = text.trimmed();

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return std::unexpected(ProviderError::decodingFailed(
            QStringLiteral("the task list is not valid JSON (%1).").arg(parseError.errorString())));
    if (!document.isArray())
        return std::unexpected(
            ProviderError::decodingFailed(QStringLiteral("the task list is not a JSON array.")));
    QList<ExtractedTask> tasks;
    const QJsonArray array = document.array();
    // One bad element rejects the whole reply, so no partial list is returned. An empty array is
    // accepted and gives an empty list.
    for (qsizetype i = 0; i < array.size(); ++i) {
        // A value that is not an object converts to an empty one here, so the lookups are harmless
        // and the check below refuses it. The message counts from 1: index 0 is reported as task
        // 1.
        const QJsonObject object = array.at(i).toObject();
        const QJsonValue title = object.value("title");
        const QJsonValue description = object.value("description");
        if (!array.at(i).isObject() || !title.isString() || !description.isString())
            return std::unexpected(ProviderError::decodingFailed(
                QStringLiteral("task %1 has no \"title\" or \"description\" text.").arg(i + 1)));
        tasks.append({title.toString(), description.toString()});
    }
    return tasks;
}

// Strips quotes, spaces and newlines from both ends and leaves the inside alone. For "Buy milk" in
// double quotes plus a newline, 11 characters, begin stops at 1 and end at 9, which leaves the 8
// characters of the text. A reply made only of such characters gives an empty string.
QString TasksAPI::trimRewrite(const QString& reply) {
    const auto strip = [](QChar c) { return c == u'"' || c == u'\'' || c == u'\n' || c == u' '; };
    qsizetype begin = 0;
    qsizetype end = reply.size();
    while (begin < end && strip(reply.at(begin)))
        ++begin;
    while (end > begin && strip(reply.at(end - 1)))
        --end;
    return reply.mid(begin, end - begin);
}

QFuture<std::expected<TasksAPI::GeneratedTaskList, ProviderError>>
TasksAPI::generateTaskList(const QString& name, const QString& command) const {
    using Result = std::expected<GeneratedTaskList, ProviderError>;
    // QPromise cannot be copied, but the nested continuations capture by copy, so they share one
    // promise that lives until the last of them is gone.
    auto promise = std::make_shared<QPromise<Result>>();
    promise->start();
    QFuture<Result> future = promise->future();
    OpenAIService* chat = &chat_;
    const TasksAPI* self = this;
    // Keys are read inside the keychain job, and the choice reaches the continuation as a value.
    // Launch::Sync runs a continuation in the thread that finishes the step before it, or at once
    // if that step is already done.
    keychain_.run([self](KeychainManager&) { return self->resolveModel(); })
        .then(QtFuture::Launch::Sync, [=](const std::pair<ProviderType, QString>& choice) {
            const auto [provider, model] = choice;
            chat->chat(conversation(specificationSystemPrompt, specificationUserPrefix + command), provider,
                       model)
                .then(QtFuture::Launch::Sync, [=](const OpenAIService::Result& specification) {
                    if (!specification) {
                        finish(promise, Result(std::unexpected(specification.error())));
                        return;
                    }
                    // The specification becomes the user message of the second call, with the same
                    // provider and model, so a settings change in between has no effect.
                    chat->chat(conversation(tasksSystemPrompt, *specification), provider, model)
                        .then(QtFuture::Launch::Sync, [=](const OpenAIService::Result& reply) {
                            if (!reply) {
                                finish(promise, Result(std::unexpected(reply.error())));
                                return;
                            }
                            const auto extracted = parseExtractedTasks(*reply);
                            if (!extracted) {
                                finish(promise, Result(std::unexpected(extracted.error())));
                                return;
                            }
                            // Taken once, so all tasks of the list carry the same creation and
                            // update time.
                            const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
                            GeneratedTaskList list{true, name, {}, *specification};
                            // The position in the reply becomes the sort order: the first task
                            // gets 0, the top of the list.
                            for (qsizetype i = 0; i < extracted->size(); ++i) {
                                const ExtractedTask& task = extracted->at(i);
                                list.tasks.append(
                                    {QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), task.title,
                                     task.description, toRawValue(TaskStatus::todo), false, int(i), now,
                                     now});
                            }
                            finish(promise, Result(std::move(list)));
                        });
                });
        });
    return future;
}

QFuture<std::expected<TasksAPI::UpdatedText, ProviderError>>
TasksAPI::updateTask(const QString& text, const QString& instruction,
                     const std::optional<QFuture<void>>& abortWhenCanceled) const {
    // Labels the two parts, so the model can tell the text to be changed from the instruction
    // about it.
    const QString user = QStringLiteral("Task: ") + text + QStringLiteral("\n\nInstruction: ") + instruction;
    OpenAIService* chat = &chat_;
    const TasksAPI* self = this;
    auto promise = std::make_shared<QPromise<std::expected<UpdatedText, ProviderError>>>();
    promise->start();
    auto future = promise->future();
    keychain_.run([self](KeychainManager&) { return self->resolveModel(); })
        .then(QtFuture::Launch::Sync, [=](const std::pair<ProviderType, QString>& choice) {
            // The cancel future is passed to the chat call only; the key lookup before it runs to
            // its end regardless. The nullopt fills the optional argument in front of it.
            chat->chat(conversation(rewriteSystemPrompt, user), choice.first, choice.second, std::nullopt,
                       abortWhenCanceled)
                .then(QtFuture::Launch::Sync, [=](const OpenAIService::Result& reply) {
                    if (!reply)
                        finish(promise,
                               std::expected<UpdatedText, ProviderError>(std::unexpected(reply.error())));
                    else
                        finish(promise, std::expected<UpdatedText, ProviderError>(
                                            UpdatedText{true, trimRewrite(*reply)}));
                });
        });
    return future;
}
