#pragma once

#include "providers/ProviderType.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Tidying a transcript with a language model: the text goes in chunks of whole paragraphs, each with a
// fixed prompt, one request at a time.
namespace TidyUp {

inline constexpr int chunkWordLimit = 1500;
inline constexpr const char* noProviderMessage =
    "No LLM provider configured. Add one in Settings → Providers.";

// Paragraphs (split at "\n\n") gathered into chunks of at most wordLimit words; a longer paragraph is a
// chunk of its own. Words are counted between spaces only.
QStringList chunkParagraphsByWords(const QString& text, int wordLimit);

// One "- Replace "label" with "name"" line for each mapping whose name is not blank.
QString speakerNameLines(const QMap<QString, QString>& speakerNames);

// The prompt of chunk number (from 1) of count.
QString prompt(const QString& chunk, int number, int count, bool speakerForm, const QString& nameLines);

// The providers tried when the preferred one is not usable, in order.
QList<ProviderType> fallbackProviders();
// The preferred provider (raw value, "openai" when empty) when usable, else the first usable fallback.
// isUsable may block (it reads the keyring).
std::optional<ProviderType> chooseProvider(const QString& preferredRaw,
                                           const std::function<bool(ProviderType)>& isUsable);

// The kept replies joined: each trimmed, empty ones dropped.
QString joinReplies(const QStringList& replies);

} // namespace TidyUp
