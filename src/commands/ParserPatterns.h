#pragma once

// The pattern helpers that the commands and their text primitives share.

#include <QChar>
#include <QRegularExpression>
#include <QString>

namespace ParserPatterns {

inline constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;

inline QRegularExpression pattern(const QString& text, bool ignoreCase = false) {
    return QRegularExpression(text,
                              ignoreCase ? unicode | QRegularExpression::CaseInsensitiveOption : unicode);
}

inline bool isBoundary(QChar c) {
    return c.isSpace() || c.isPunct();
}

} // namespace ParserPatterns
