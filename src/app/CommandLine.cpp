/*
 * Turns launch arguments into one of three outcomes: an ordinary start, a text printed to the
 * terminal, or a request sent to the instance already running. One option table feeds the Qt
 * parser, the early scan of raw arguments and the lookup of an option's name, so the three agree
 * on spelling. Control runs from handle through parse, which changes nothing outside itself, to
 * sendCommand, which blocks while it retries.
 */
#include "app/CommandLine.h"

#include "capture/KeyboardShortcutService.h"
#include "platform/SingleInstanceLock.h"
#include "storage/DataFolder.h"

#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QThread>

#include <cstdio>
#include <cstring>

namespace CommandLine {

namespace {

struct CommandOption {
    const char* name;
    RunningInstance::Request request;
    const char* description;
};

// The position of a row matters: parse takes the index of an option in Parser::commands and reads
// the request from the same index here.
constexpr CommandOption commandOptions[] = {
    {"start-dictation", RunningInstance::Request::startDictation,
     "Start a dictation in the running program, as pressing the dictation key does."},
    {"stop-dictation", RunningInstance::Request::stopDictation,
     "Stop the dictation and deliver its text, as releasing the dictation key does."},
    {"toggle-dictation", RunningInstance::Request::toggleDictation,
     "Start a dictation, or stop the one in progress."},
    {"cancel-dictation", RunningInstance::Request::cancelDictation,
     "Cancel the dictation in progress without delivering its text."},
    {"start-secondary-dictation", RunningInstance::Request::startSecondaryDictation,
     "Start a dictation in the secondary language, as pressing its key does."},
    {"stop-secondary-dictation", RunningInstance::Request::stopSecondaryDictation,
     "Stop the dictation in the secondary language, as releasing its key does."},
    {"start-tolva-edit", RunningInstance::Request::startTolvaEdit,
     "Start a dictation that edits the selected text, as pressing the Tolva Edit key does."},
    {"stop-tolva-edit", RunningInstance::Request::stopTolvaEdit,
     "Stop the Tolva Edit dictation, as releasing its key does."},
    {"start-tolva-assistant", RunningInstance::Request::startTolvaAssistant,
     "Start a dictation for the assistant, as pressing the Tolva Assistant key does."},
    {"stop-tolva-assistant", RunningInstance::Request::stopTolvaAssistant,
     "Stop the Tolva Assistant dictation, as releasing its key does."},
    {"start-tolva-perplexity", RunningInstance::Request::startTolvaPerplexity,
     "Start a dictation that searches the web, as pressing the Tolva Perplexity key does."},
    {"stop-tolva-perplexity", RunningInstance::Request::stopTolvaPerplexity,
     "Stop the Tolva Perplexity dictation, as releasing its key does."},
};

using Request = RunningInstance::Request;
constexpr KeyCommands keys[] = {
    {KeyboardShortcutService::holdToRecord, Request::startDictation, Request::stopDictation},
    {KeyboardShortcutService::holdToRecordSecondaryLanguage, Request::startSecondaryDictation,
     Request::stopSecondaryDictation},
    {KeyboardShortcutService::triggerTolvaEdit, Request::startTolvaEdit, Request::stopTolvaEdit},
    {KeyboardShortcutService::triggerTolvaAssistant, Request::startTolvaAssistant,
     Request::stopTolvaAssistant},
    {KeyboardShortcutService::triggerTolvaPerplexity, Request::startTolvaPerplexity,
     Request::stopTolvaPerplexity},
};

// A running instance that is still starting has no listener yet.
constexpr int answerWaitMs = 3000;

// Keeps the option objects beside the Qt parser so that parse can query them by index; commands
// has one entry per row of commandOptions, in the same order.
struct Parser {
    QCommandLineParser parser;
    QList<QCommandLineOption> commands;

    Parser() {
        parser.setApplicationDescription(QStringLiteral("Dictation for the Linux desktop."));
        parser.addHelpOption();
        parser.addVersionOption();
        for (const CommandOption& option : commandOptions) {
            commands.append(QCommandLineOption(QString::fromLatin1(option.name),
                                               QString::fromLatin1(option.description)));
            parser.addOption(commands.last());
        }
    }
};

void printError(const QString& message) {
    std::fprintf(stderr, "corvellan: %s\n", qPrintable(message));
}

} // namespace

// The span points at a constant array with static storage, so callers may keep it for the
// program's whole life.
std::span<const KeyCommands> keyCommands() {
    return keys;
}

// Searches the table by request; one without a row, such as Request::show, falls through to the
// empty string.
QString optionName(RunningInstance::Request request) {
    for (const CommandOption& option : commandOptions) {
        if (option.request == request)
            return QString::fromLatin1(option.name);
    }
    return {};
}

// Works on the raw C strings because it runs before Qt is set up. One exact match anywhere is
// enough, and bad combinations are left for parse to refuse.
bool needsNoDisplay(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0 ||
            std::strcmp(argument, "-v") == 0 || std::strcmp(argument, "--version") == 0)
            return true;
        for (const CommandOption& option : commandOptions) {
            // The prefix test comes first, so argument + 2 is formed only when two dashes are
            // there: "--stop-dictation" is compared as "stop-dictation", while "-x" stops at the
            // prefix.
            if (std::strncmp(argument, "--", 2) == 0 && std::strcmp(argument + 2, option.name) == 0)
                return true;
        }
    }
    return false;
}

// Errors are checked first, then help, then version, then commands, so "--help" with two dictation
// commands still yields help.
std::expected<Invocation, QString> parse(const QStringList& arguments) {
    Parser p;
    // Qt's parser skips the first entry as the program's name, so without this placeholder the
    // first real argument would be lost. Its parse reports failure by returning false, where
    // process would exit.
    if (!p.parser.parse(QStringList{QStringLiteral("corvellan")} + arguments))
        return std::unexpected(p.parser.errorText());
    if (!p.parser.positionalArguments().isEmpty())
        return std::unexpected(
            QStringLiteral("Unexpected argument '%1'.").arg(p.parser.positionalArguments().first()));
    if (p.parser.isSet(QStringLiteral("help")))
        return Invocation{Invocation::Kind::help};
    if (p.parser.isSet(QStringLiteral("version")))
        return Invocation{Invocation::Kind::version};
    std::optional<RunningInstance::Request> command;
    for (qsizetype i = 0; i < p.commands.size(); ++i) {
        // Asks whether the option occurs at all, so the same command given twice counts once; two
        // different ones reach the error below.
        if (!p.parser.isSet(p.commands[i]))
            continue;
        if (command)
            return std::unexpected(QStringLiteral("Give one dictation command at a time."));
        command = commandOptions[i].request;
    }
    if (command)
        return Invocation{Invocation::Kind::command, *command};
    return Invocation{};
}

QString helpText() {
    Parser p;
    return p.parser.helpText();
}

// An empty result differs from 0: it tells the caller to go on starting, while a number ends the
// launch.
std::optional<int> handle(const QStringList& arguments) {
    const auto invocation = parse(arguments);
    if (!invocation) {
        printError(invocation.error());
        return 1;
    }
    switch (invocation->kind) {
    case Invocation::Kind::run:
        return std::nullopt;
    case Invocation::Kind::help:
        std::fputs(qPrintable(helpText()), stdout);
        return 0;
    case Invocation::Kind::version:
        std::printf("corvellan %s\n", CORVELLAN_VERSION);
        return 0;
    case Invocation::Kind::command:
        return sendCommand(invocation->command);
    }
    return 1;
}

int sendCommand(RunningInstance::Request command) {
    const QString folder = DataFolder::path();
    const QDeadlineTimer deadline(answerWaitMs);
    while (true) {
        // Read afresh each time: an instance that is still starting says where it listens once it does.
        const QString path = RunningInstance::holderSocketPath(folder);
        // Each try gets what is left of the three seconds. The sleep can outlast the deadline, and
        // remainingTime is then 0, so the floor of 1 gives the last try a positive timeout.
        if (RunningInstance::send(path, command, int(std::max<qint64>(deadline.remainingTime(), 1))))
            return 0;
        // Checked after a failed send, so a missing instance is reported at once, while a held
        // lock is a reason to keep trying until the deadline.
        if (!SingleInstanceLock::isHeld(folder)) {
            printError(QStringLiteral("Corvellan is not running."));
            return 1;
        }
        if (deadline.hasExpired()) {
            printError(QStringLiteral("Corvellan is running but did not take the command."));
            return 1;
        }
        QThread::msleep(100);
    }
}

} // namespace CommandLine
