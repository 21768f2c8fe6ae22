/*
 * Turns a finished transcript into the text to deliver, sending it through a language model when a
 * mode applies. processText moves to a worker thread, reads the master switch, looks for a spoken
 * trigger, else asks the coordinator for the active mode, and passes text and instruction to the
 * rewrite function given at construction. Each way out finishes the same promise, with the model's
 * reply or with the text as it stood.
 */
#include "modes/ModeProcessingService.h"

#include "core/Graphemes.h"
#include "modes/ModeSelectionCoordinator.h"
#include "platform/UserDefaults.h"

#include <QPromise>
#include <QtConcurrent>

#include <memory>

namespace {

// Blanks are trimmed again after the marks, since removing a mark can expose one: ", send it."
// becomes " send it" and then "send it".
QString trimmedRest(QString rest) {
    static const QString punctuation = QStringLiteral(".,;:!?");
    rest = rest.trimmed();
    qsizetype begin = 0;
    qsizetype end = rest.size();
    while (begin < end && punctuation.contains(rest.at(begin)))
        ++begin;
    while (end > begin && punctuation.contains(rest.at(end - 1)))
        --end;
    return rest.mid(begin, end - begin).trimmed();
}

} // namespace

ModeProcessingService::ModeProcessingService(ModeSelectionCoordinator& selection, UserDefaults& defaults,
                                             Rewrite rewrite)
    : selection_(selection), defaults_(defaults), rewrite_(std::move(rewrite)) {}

QString ModeProcessingService::instruction(const QString& prompt) {
    return QLatin1String(instructionPrefix) + prompt + QLatin1String(instructionSuffix);
}

std::optional<ModeProcessingService::Trigger>
ModeProcessingService::detectVoiceTrigger(const QString& text, const QList<Mode>& modes) {
    // The cut is made on the text with its leading blanks removed, so they never leave part of the
    // trigger in the rest.
    qsizetype lead = 0;
    while (lead < text.size() && text.at(lead).isSpace())
        ++lead;
    const QString body = text.mid(lead);
    const QString probe = body.toLower();
    for (const Mode& mode : modes) {
        // A trigger stored with blanks around it (as typed before triggers were trimmed) still fires.
        const QString trigger = mode.voiceTrigger.value_or(QString()).trimmed().toLower();
        // Every text starts with the empty string, so an empty trigger would fire on all of them.
        if (trigger.isEmpty())
            continue;
        if (!probe.startsWith(trigger))
            continue;
        // The match is made in lower case but the cut in body, which keeps its capitals. Counting
        // graphemes allows for letters whose lower-case form has another length in UTF-16. With
        // the trigger "email", "Email, buy milk" is cut at 5 and leaves "buy milk".
        const qsizetype cut = Graphemes::left(body, Graphemes::count(trigger)).size();
        // Only a whole word counts: "email" does not fire on "emails to send".
        if (cut < body.size() && body.at(cut).isLetterOrNumber())
            continue;
        return Trigger{mode, trimmedRest(body.mid(cut))};
    }
    return std::nullopt;
}

QFuture<std::expected<QString, ProviderError>>
ModeProcessingService::processWithMode(const QString& text, const Mode& mode,
                                       const std::optional<QFuture<void>>& abortWhenCanceled) const {
    return rewrite_(text, instruction(mode.prompt), abortWhenCanceled);
}

QFuture<QString> ModeProcessingService::processText(const QString& text) const {
    // QPromise can only be moved, while finish is copied into several callbacks, so they share one
    // promise through the pointer.
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    QFuture<QString> future = promise->future();
    const auto finish = [promise](const QString& result) {
        promise->addResult(result);
        promise->finish();
    };
    // The worker uses this plain pointer, so the service must outlive every text still being
    // processed.
    const ModeProcessingService* self = this;
    (void)QtConcurrent::run([self, text, finish, future] {
        if (!self->defaults_.boolValue(QLatin1String(stylesEnabledKey), false)) {
            finish(text);
            return;
        }
        QString input = text;
        std::optional<Mode> mode;
        if (std::optional<Trigger> trigger = detectVoiceTrigger(text, self->selection_.availableModes())) {
            input = trigger->rest;
            mode = trigger->mode;
        } else {
            mode = self->selection_.activeMode();
        }
        // After a trigger, input is already without the trigger words, so a mode with an empty
        // prompt still delivers the shortened text.
        if (!mode || mode->prompt.isEmpty()) {
            finish(input);
            return;
        }
        // A caller that stops waiting (the dictation's watchdog) aborts the request with it.
        self->processWithMode(input, *mode, QFuture<void>(future))
            .then(QtFuture::Launch::Sync,
                  [finish, input](const std::expected<QString, ProviderError>& reply) {
                      // An error delivers the input instead. If the rewrite's future is cancelled,
                      // Qt skips this continuation and runs the onCanceled one, so the promise is
                      // finished in that case too.
                      finish(reply ? *reply : input);
                  })
            .onCanceled([finish, input] { finish(input); });
    });
    return future;
}
