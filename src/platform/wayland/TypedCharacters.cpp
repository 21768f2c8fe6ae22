/*
 * Turns text into X key symbols and those into keymap names. strokes handles line breaks itself
 * and asks keysym for each other character; keysymName undoes the offset that keysym adds.
 */
#include "platform/wayland/TypedCharacters.h"

namespace {

constexpr uint32_t returnKeysym = 0xff0d;
constexpr uint32_t tabKeysym = 0xff09;
// Characters past Latin-1 have symbols of their own: the code point plus this.
constexpr uint32_t unicodeKeysymBase = 0x01000000;

} // namespace

namespace TypedCharacters {

std::optional<uint32_t> keysym(char32_t character) {
    if (character == U'\n')
        return returnKeysym;
    if (character == U'\t')
        return tabKeysym;
    // Surrogate halves and values past Unicode's end are refused along with the control
    // characters.
    if (character < 0x20 || (character >= 0x7f && character < 0xa0) ||
        (character >= 0xd800 && character < 0xe000) || character > 0x10ffff)
        return std::nullopt;
    // Latin-1's symbols are its code points.
    if (character < 0x100)
        return uint32_t(character);
    // The euro sign, 0x20ac, becomes 0x010020ac. No code point reaches the base's bit, so the OR
    // adds.
    return unicodeKeysymBase | uint32_t(character);
}

QList<Stroke> strokes(const QString& text, KeyEventPoster::TextTarget target) {
    const auto isLineBreak = [](char32_t c) {
        return c == U'\n' || c == U'\r' || c == 0x2028 || c == 0x2029;
    };
    const QList<uint> characters = text.toUcs4();
    QList<Stroke> keys;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const char32_t character = characters.at(i);
        if (!isLineBreak(character)) {
            if (const auto symbol = keysym(character))
                keys.append({*symbol, false});
            continue;
        }
        // The inner loop stops on the run's last break, so "a\n\nb" gives a, one space and b.
        if (target == KeyEventPoster::TextTarget::terminal) {
            while (i + 1 < characters.size() && isLineBreak(characters.at(i + 1)))
                ++i;
            keys.append({uint32_t(U' '), false});
            continue;
        }
        if (character == U'\r' && i + 1 < characters.size() && characters.at(i + 1) == U'\n')
            ++i;
        keys.append({returnKeysym, true});
    }
    return keys;
}

QString keysymName(uint32_t keysym) {
    if (keysym == returnKeysym)
        return QStringLiteral("Return");
    if (keysym == tabKeysym)
        return QStringLiteral("Tab");
    const uint32_t character = keysym >= unicodeKeysymBase ? keysym - unicodeKeysymBase : keysym;
    // Four digits are the minimum: 0xe9 gives U00e9, 0x0101f600 gives U1f600.
    return QStringLiteral("U%1").arg(character, 4, 16, QLatin1Char('0'));
}

} // namespace TypedCharacters
