#pragma once

#include <QString>
#include <QStringList>

// Spoken commands at the start of a transcript that keep it from being pasted: the voice commands do the
// work instead.
namespace CommandPhrases {

extern const QStringList copyNote;
extern const QStringList createNote;
extern const QStringList createTask;

// Whether text begins with one of the phrases (ignoring case), followed by any separators.
bool startsWithCommandPhrase(const QStringList& phrases, const QString& text);
// Whether text begins with the word "create" (ignoring case); "Created" and "Creative" do not count.
bool startsWithCreate(const QString& text);
// Whether a raw transcript is one of the commands above.
bool isCommand(const QString& rawTranscript);

} // namespace CommandPhrases
