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
    if (character < 0x20 || (character >= 0x7f && character < 0xa0) ||
        (character >= 0xd800 && character < 0xe000) || character > 0x10ffff)
        return std::nullopt;
    // Latin-1's symbols are its code points.
    if (character < 0x100)
        return uint32_t(character);
    return unicodeKeysymBase | uint32_t(character);
}

QString keysymName(uint32_t keysym) {
    if (keysym == returnKeysym)
        return QStringLiteral("Return");
    if (keysym == tabKeysym)
        return QStringLiteral("Tab");
    const uint32_t character = keysym >= unicodeKeysymBase ? keysym - unicodeKeysymBase : keysym;
    return QStringLiteral("U%1").arg(character, 4, 16, QLatin1Char('0'));
}

} // namespace TypedCharacters
