#pragma once

#include <QString>
#include <QStringList>

// Stock phrases that whisper models produce on silence or append to the end of a recording.
const QStringList& hallucinationPhrases();

// Tidies the joined whisper.cpp text: trims it, drops leading commas and a leading "and", turns a trailing
// run of dots into one, and removes the stock phrases where they cannot be real speech: a text that is only
// such a phrase becomes empty, sound annotations and comma-framed fillers go wherever they stand, and
// sign-off phrases go when they form the closing sentences. Phrases inside words or sentences stay.
QString cleanRecognizedText(const QString& text);

// True when the cleaned text holds no speech: under three characters, only punctuation, a lone function
// word, filler sound or discourse word, or no letter or digit at all.
bool isMeaninglessTranscription(const QString& text);
