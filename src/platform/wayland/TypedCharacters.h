#pragma once

#include "platform/KeyEventPoster.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// The key symbols that type text, for keyboards that take any symbol (a virtual keyboard with a keymap of
// its own, the portal's remote desktop keyboard).
namespace TypedCharacters {

// The key symbol that types a character: line breaks and tabs are keys of their own, every other
// printable character its Unicode symbol; control characters are not typed.
std::optional<uint32_t> keysym(char32_t character);

// One key to type, and whether Shift is held for it.
struct Stroke {
    uint32_t keysym;
    bool shifted;
    bool operator==(const Stroke&) const = default;
};
// The keys that type the text: each line break (CR LF counts as one) is Shift+Return, or, into a
// terminal, each run of them one space.
QList<Stroke> strokes(const QString& text, KeyEventPoster::TextTarget target);
// The symbol's name in a keymap ("Return", "U00e9").
QString keysymName(uint32_t keysym);

} // namespace TypedCharacters
