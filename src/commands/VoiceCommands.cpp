#include "commands/VoiceCommands.h"

#include "platform/Pasteboard.h"
#include "platform/SharedInstance.h"

#include <QtConcurrent>

ParserService::Services VoiceCommands::withFollowUps(ParserService::Services services,
                                                     const std::shared_ptr<Guard>& guard) {
    services.followUp = [guard](std::function<void()> work) {
        QMutexLocker lock(&guard->mutex);
        if (guard->worker)
            guard->worker->start(std::move(work));
    };
    return services;
}

VoiceCommands& VoiceCommands::shared() {
    return SharedInstance<VoiceCommands>::get("VoiceCommands");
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
        QMutexLocker lock(&guard_->mutex);
        guard_->worker = nullptr;
    }
    worker_.waitForDone();
}

QFuture<VoiceCommands::Outcome> VoiceCommands::run(const Request& request) {
    // The AI edit works on the captured selection, else on what the user copied.
    const std::optional<QString> pasteboardText =
        request.capturedSelectedText ? request.capturedSelectedText : pasteboard_.text();
    return QtConcurrent::run(&worker_, [this, request, pasteboardText] {
        ParserService::Context context{.capturedSelectedText = request.capturedSelectedText,
                                       .pasteboardText = pasteboardText,
                                       .modeBudgetMs = request.modeBudgetMs,
                                       .rewrite = request.rewrite,
                                       .waits = request.waits};
        const QString parsed = parser_.parseTranscription(request.text, context);
        if (context.handledCommand)
            return Outcome{parsed, true};
        return Outcome{files_.processText(parsed, request.isEditingSelection), false};
    });
}

void VoiceCommands::waitForIdle() {
    worker_.waitForDone();
}
