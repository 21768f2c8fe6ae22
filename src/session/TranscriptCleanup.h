#pragma once

#include <QString>

// Removes hesitation sounds and filler phrases ("um", "you know", a loose "like"), then repairs spacing and
// sentence capitals.
QString filterFillerWords(const QString& text);

// Upper-cases the first character and the first word character after each sentence end.
QString capitalizeAfterSentenceEnd(const QString& text);
