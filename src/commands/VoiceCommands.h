#pragma once

#include "commands/FileParserService.h"
#include "commands/ParserService.h"

#include <QFuture>
#include <QMutex>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <optional>

class Pasteboard;
class ReplyWaits;

// The voice-command step of a dictation as one job on a worker of its own: the parse, the tools, the
// mode, then the spoken file names. One job runs at a time, so the parser's and the file names' state has
// a single thread; the GUI thread only starts the job and takes its result.
class VoiceCommands {
public:
    struct Request {
        QString text;
        std::optional<QString> capturedSelectedText; // selected when the recording started
        bool isEditingSelection = false;             // a selection was captured for an edit
        int modeBudgetMs = -1;                       // how long the mode may take; <0: no limit
        bool rewrite = true;                         // false: the mode is skipped (fast mode)
        std::shared_ptr<ReplyWaits> waits{};         // bounds the job's waits for replies; none: no bound
    };

    struct Outcome {
        QString text;                // what to deliver, possibly empty
        bool handledCommand = false; // a command did the work (note, task, copied note): nothing to paste
    };

    // pasteboard is read from the calling (GUI) thread when a job starts, for an AI edit without a captured
    // selection; the job starts once it has answered.
    VoiceCommands(ParserService::Services parser, FilesManager& files, Pasteboard& pasteboard,
                  ParseConfig config = {});
    ~VoiceCommands();

    // Call on the GUI thread. The future finishes on the worker.
    QFuture<Outcome> run(const Request& request);
    // Waits for the running job and for the replies it has started to be applied.
    void waitForIdle();

    ParserService& parser() { return parser_; }
    FileParserService& files() { return files_; }

private:
    // Model replies may arrive after the service is gone; they are then dropped.
    struct Guard {
        QMutex mutex;
        QThreadPool* worker = nullptr;
    };

    static ParserService::Services withFollowUps(ParserService::Services services,
                                                 const std::shared_ptr<Guard>& guard);

    QThreadPool worker_;
    std::shared_ptr<Guard> guard_;
    ParserService parser_;
    FileParserService files_;
    Pasteboard& pasteboard_;
};
