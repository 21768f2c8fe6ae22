#pragma once

#include <QString>
#include <QStringList>

// The languages a user picks from, wherever the program offers a choice of language.
namespace Languages {

// The common ones, by code, in the order they are offered.
const QStringList& commonCodes();

// The language's name in the user's own language (German for "de" to an English user, "Deutsch" to a
// German one), capitalised as a list entry; the code itself when there is no name for it.
QString name(const QString& code);

} // namespace Languages
