#pragma once

#include "platform/RunningInstance.h"

#include <QString>
#include <QStringList>

#include <expected>
#include <optional>
#include <span>

// The program's command line: with no option it runs (or brings the running instance's window back);
// a dictation command is handed to the running instance.
namespace CommandLine {

struct Invocation {
    enum class Kind { run, help, version, command };
    Kind kind = Kind::run;
    RunningInstance::Request command = RunningInstance::Request::show;
};

// A key of the program as a command pair: its press and its release, for compositors that bind the keys
// themselves and run the program's commands.
struct KeyCommands {
    const char* shortcut; // the shortcut's name in the hotkey registrar
    RunningInstance::Request press;
    RunningInstance::Request release;
};

// The dictation key first, then the secondary-language key and the three smartkeys.
std::span<const KeyCommands> keyCommands();
// The command's option without its dashes ("start-dictation"); empty for the window's request.
QString optionName(RunningInstance::Request request);

// Whether the arguments ask for something that needs no display (a dictation command, the help, the
// version), decided before any application object exists.
bool needsNoDisplay(int argc, char** argv);

// The arguments without the program's name and without the toolkit's own options; an unknown option, a
// stray argument or two commands at once give the message to print.
std::expected<Invocation, QString> parse(const QStringList& arguments);
QString helpText();

// Does what the arguments ask for and returns the launch's exit code, or nothing when the program is to
// run. Messages go to stdout (help, version) or stderr (a refused argument, a command nobody took).
std::optional<int> handle(const QStringList& arguments);

// Hands the command to the running instance and returns the program's exit code: 0 when it was taken, 1
// with a message on stderr when no instance runs or none answered.
int sendCommand(RunningInstance::Request command);

} // namespace CommandLine
