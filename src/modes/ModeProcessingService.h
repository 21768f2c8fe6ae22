#pragma once

#include "cloud/ProviderError.h"
#include "modes/Mode.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

class ModeSelectionCoordinator;
class UserDefaults;

// Applies a mode to a finished transcript: the mode whose spoken trigger starts it, else the mode the
// dictation has chosen (the override, else the front application's or website's match), rewritten by the
// language model. Off the master switch, without a mode, with an empty prompt or on any failure the text
// goes out unrewritten.
class ModeProcessingService {
public:
    // The language model's rewrite of text by instruction, its request aborted when abortWhenCanceled is
    // cancelled.
    using Rewrite = std::function<QFuture<std::expected<QString, ProviderError>>(
        const QString& text, const QString& instruction,
        const std::optional<QFuture<void>>& abortWhenCanceled)>;

    static constexpr auto stylesEnabledKey = "stylesModuleEnabled";
    static constexpr auto instructionPrefix = "Process the input text according to this instruction: ";
    static constexpr auto instructionSuffix =
        ". IMPORTANT: Only return the processed version of the input text. Do NOT engage in conversation "
        "or respond as a chatbot.";

    struct Trigger {
        Mode mode;
        QString rest; // the transcript after the trigger, trimmed of blanks and ".,;:!?"
    };

    ModeProcessingService(ModeSelectionCoordinator& selection, UserDefaults& defaults, Rewrite rewrite);

    static QString instruction(const QString& prompt);
    // The first mode in list order whose trigger starts the transcript as a whole word.
    static std::optional<Trigger> detectVoiceTrigger(const QString& text, const QList<Mode>& modes);

    // The text to deliver; decides and waits on a worker, never on the calling thread, and never fails.
    // Cancelling the returned future aborts the rewrite's request.
    QFuture<QString> processText(const QString& text) const;
    QFuture<std::expected<QString, ProviderError>>
    processWithMode(const QString& text, const Mode& mode,
                    const std::optional<QFuture<void>>& abortWhenCanceled = std::nullopt) const;

private:
    ModeSelectionCoordinator& selection_;
    UserDefaults& defaults_;
    Rewrite rewrite_;
};
