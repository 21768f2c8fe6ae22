#pragma once

#include <QStringList>

// The spoken note and task commands at the start of a transcript; the voice commands act on them.
namespace CommandPhrases {

extern const QStringList copyNote;
extern const QStringList createNote;
extern const QStringList createTask;

} // namespace CommandPhrases
