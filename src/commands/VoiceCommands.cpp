/*
 * Runs each request as a job on a one-thread pool and delivers its outcome through a promise. The
 * job parses the transcript and, unless a command has handled it, passes the text on to the
 * file-name step. Follow-ups and the clipboard callback reach the pool through the shared Guard,
 * whose pointer the destructor clears, so late ones do nothing.
 */
#include "commands/VoiceCommands.h"

#include "platform/Pasteboard.h"

#include <QPromise>

ParserService::Services VoiceCommands::withFollowUps(ParserService::Services services,
                                                     const std::shared_ptr<Guard>& guard) {
    services.followUp = [guard](std::function<void()> work) {
        // Held across the start, so the destructor cannot clear the pointer between the check and
        // the use.
        QMutexLocker lock(&guard->mutex);
        if (guard->worker)
            guard->worker->start(std::move(work));
    };
    return services;
}

VoiceCommands::VoiceCommands(ParserService::Services parser, FilesManager& files, Pasteboard& pasteboard,
                             ParseConfig config)
    : guard_(std::make_shared<Guard>()), parser_(withFollowUps(std::move(parser), guard_)),
      files_(files, config), pasteboard_(pasteboard) {
    guard_->worker = &worker_;
    worker_.setMaxThreadCount(1);
    worker_.setObjectName(QStringLiteral("VoiceCommands"));
}

VoiceCommands::~VoiceCommands() {
    {
        // The pointer is cleared first so that no follow-up can join the queue during the wait.
        // The lock is released before waiting, because a running job may call followUp, which
        // needs it.
        QMutexLocker lock(&guard_->mutex);
        guard_->worker = nullptr;
    }
    worker_.waitForDone();
}

QFuture<VoiceCommands::Outcome> VoiceCommands::run(const Request& request) {
    auto promise = std::make_shared<QPromise<Outcome>>();
    promise->start();
    QFuture<Outcome> outcome = promise->future();
    const auto start = [this, request, promise](const std::optional<QString>& pasteboardText) {
        worker_.start([this, request, pasteboardText, promise] {
            ParserService::Context context{.capturedSelectedText = request.capturedSelectedText,
                                           .pasteboardText = pasteboardText,
                                           .modeBudgetMs = request.modeBudgetMs,
                                           .rewrite = request.rewrite,
                                           .waits = request.waits};
            const QString parsed = parser_.parseTranscription(request.text, context);
            promise->addResult(context.handledCommand
                                   ? Outcome{parsed, true}
                                   : Outcome{files_.processText(parsed, request.isEditingSelection), false});
            promise->finish();
        });
    };
    // The AI edit works on the captured selection, else on what the user copied, read without holding up
    // the GUI thread for a slow clipboard owner.
    if (request.capturedSelectedText) {
        start(request.capturedSelectedText);
    } else {
        // The callback may come after this object is gone, and start uses this; a weak reference
        // lets it find out. If the job is not started, the promise is dropped unfinished, which
        // cancels the future.
        std::weak_ptr<Guard> alive = guard_;
        pasteboard_.read(Pasteboard::Read::text, [alive, start](std::optional<Pasteboard::Contents> copied) {
            if (const auto guard = alive.lock(); guard && guard->worker)
                start(copied ? Pasteboard::textOf(*copied) : std::nullopt);
        });
    }
    return outcome;
}

void VoiceCommands::waitForIdle() {
    worker_.waitForDone();
}
