#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The key symbols that type text, for keyboards that take any symbol (a virtual keyboard with a keymap of
// its own, the portal's remote desktop keyboard).
namespace TypedCharacters {

// The key symbol that types a character: line breaks and tabs are keys of their own, every other
// printable character its Unicode symbol; control characters are not typed.
std::optional<uint32_t> keysym(char32_t character);
// The symbol's name in a keymap ("Return", "U00e9").
QString keysymName(uint32_t keysym);

} // namespace TypedCharacters
