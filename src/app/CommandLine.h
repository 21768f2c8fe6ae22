#pragma once

#include "platform/RunningInstance.h"

#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

// The program's command line: with no option it runs (or brings the running instance's window back);
// a dictation command is handed to the running instance.
namespace CommandLine {

struct Invocation {
    enum class Kind { run, help, version, command };
    Kind kind = Kind::run;
    RunningInstance::Request command = RunningInstance::Request::show;
};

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
