#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Text measured in user-perceived characters (extended grapheme clusters), as the user counts them.
namespace Graphemes {

QStringList split(QStringView text);
qsizetype count(QStringView text);
QString left(const QString& text, qsizetype count); // the first count characters, whole clusters only

} // namespace Graphemes
