#include "platform/wlroots/WaylandKeyEventPoster.h"

#include "platform/wayland/TypedCharacters.h"
#include "platform/wayland/WaylandConnection.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

#include <ctime>

namespace {

// The keymap's keys, in keycode order; the modifiers come first.
enum KeyIndex { controlKey, shiftKey, vKey, cKey, returnKey, insertKey };
const QStringList keymapSymbols = {"Control_L", "Shift_L", "v", "c", "Return", "Insert"};

// Modifier masks of the keymap's real modifiers.
constexpr uint32_t shiftMask = 1u << 0;
constexpr uint32_t controlMask = 1u << 2;
constexpr uint32_t xkbKeymapFormat = 1; // wl_keyboard.keymap_format.xkb_v1

// X11 keycodes end at 255, and XWayland windows get the keymap too; a text with more distinct characters
// is typed in parts, a keymap for each.
constexpr qsizetype largestKeymap = 240;
// The compositor passes each key on to the window: waiting for it now and then keeps a long text from
// filling the connections' buffers.
constexpr qsizetype keysBetweenWaits = 64;

int indexFor(KeyEventPoster::Key key) {
    switch (key) {
    case KeyEventPoster::Key::V:
        return vKey;
    case KeyEventPoster::Key::C:
        return cKey;
    case KeyEventPoster::Key::Return:
        return returnKey;
    case KeyEventPoster::Key::Insert:
        return insertKey;
    }
    return -1;
}

uint32_t milliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return uint32_t(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

} // namespace

QByteArray WaylandKeyEventPoster::keymapText(const QStringList& keysyms) {
    QByteArray codes;
    QByteArray symbols;
    for (qsizetype i = 0; i < keysyms.size(); ++i) {
        const QByteArray name = "K" + QByteArray::number(i + 1);
        codes += "<" + name + "> = " + QByteArray::number(i + 9) + ";\n";
        // Windows repeat a held key themselves: on a busy machine the release may come late enough for a
        // second paste.
        symbols += "key <" + name + "> { repeat = false, [ " + keysyms.at(i).toLatin1() + " ] };\n";
        if (keysyms.at(i) == QLatin1String("Control_L"))
            symbols += "modifier_map Control { <" + name + "> };\n";
        else if (keysyms.at(i) == QLatin1String("Shift_L"))
            symbols += "modifier_map Shift { <" + name + "> };\n";
    }
    return "xkb_keymap {\n"
           "xkb_keycodes \"corvellan\" { minimum = 8; maximum = " +
           QByteArray::number(std::max<qsizetype>(keysyms.size() + 8, 9)) + ";\n" + codes +
           "};\n"
           "xkb_types \"corvellan\" { include \"complete\" };\n"
           "xkb_compatibility \"corvellan\" { include \"complete\" };\n"
           "xkb_symbols \"corvellan\" {\n" +
           symbols + "};\n};\n";
}

WaylandKeyEventPoster::WaylandKeyEventPoster(WaylandConnection* connection) : connection_(connection) {
    if (!connection_ || !connection_->virtualKeyboardManager() || !connection_->seat())
        return;
    keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(
        static_cast<zwp_virtual_keyboard_manager_v1*>(connection_->virtualKeyboardManager()),
        connection_->seat());
    // A protocol error (a compositor that refuses the keyboard) shows now rather than at the first paste;
    // a compositor slow to answer on a busy machine has refused nothing.
    const bool sent = sendKeymap(keymapSymbols);
    if (sent)
        connection_->roundtrip(WaylandConnection::startWaitMs);
    if (!sent || connection_->hasFailed()) {
        zwp_virtual_keyboard_v1_destroy(keyboard_);
        keyboard_ = nullptr;
    }
}

bool WaylandKeyEventPoster::sendKeymap(const QStringList& keysyms) {
    const QByteArray keymap = keymapText(keysyms);
    const int fd = ::memfd_create("corvellan-keymap", MFD_CLOEXEC);
    // The compositor reads the keymap up to and including its closing zero.
    const bool written =
        fd >= 0 && ::write(fd, keymap.constData(), size_t(keymap.size()) + 1) == keymap.size() + 1;
    if (written)
        zwp_virtual_keyboard_v1_keymap(keyboard_, xkbKeymapFormat, fd, uint32_t(keymap.size() + 1));
    if (fd >= 0)
        ::close(fd);
    return written;
}

WaylandKeyEventPoster::~WaylandKeyEventPoster() {
    if (keyboard_) {
        zwp_virtual_keyboard_v1_destroy(keyboard_);
        connection_->flush();
    }
}

void WaylandKeyEventPoster::sendKey(int index, bool down) {
    zwp_virtual_keyboard_v1_key(keyboard_, milliseconds(), uint32_t(index + 1), down ? 1 : 0);
}

std::expected<void, KeyEventError> WaylandKeyEventPoster::postKey(Key key, int modifiers, bool down) {
    if (!keyboard_ || connection_->hasFailed())
        return std::unexpected(KeyEventError(KeyEventError::Kind::unavailable));
    const int index = indexFor(key);
    if (index < 0)
        return std::unexpected(KeyEventError(KeyEventError::Kind::unmappedKey));
    uint32_t mask = 0;
    const auto modifierKeys = {std::pair{int(control), std::pair{int(controlKey), controlMask}},
                               std::pair{int(shift), std::pair{int(shiftKey), shiftMask}}};
    // The compositor does not derive the modifier state from the keys: it is sent after each of them.
    if (down) {
        for (const auto& [flag, modifier] : modifierKeys) {
            if (!(modifiers & flag))
                continue;
            sendKey(modifier.first, true);
            mask |= modifier.second;
            zwp_virtual_keyboard_v1_modifiers(keyboard_, mask, 0, 0, 0);
        }
        sendKey(index, true);
    } else {
        for (const auto& [flag, modifier] : modifierKeys) {
            if (modifiers & flag)
                mask |= modifier.second;
        }
        sendKey(index, false);
        for (const auto& [flag, modifier] : modifierKeys) {
            if (!(modifiers & flag))
                continue;
            sendKey(modifier.first, false);
            mask &= ~modifier.second;
            zwp_virtual_keyboard_v1_modifiers(keyboard_, mask, 0, 0, 0);
        }
    }
    connection_->flush();
    return {};
}

std::expected<void, KeyEventError> WaylandKeyEventPoster::typeText(const QString& text, TextTarget target) {
    if (!keyboard_ || connection_->hasFailed())
        return std::unexpected(KeyEventError(KeyEventError::Kind::unavailable));
    // The keys of the paste stay where they are, so keys posted later need no keymap of their own.
    QStringList keysyms = keymapSymbols;
    QList<std::pair<int, bool>> keys; // keymap index, with Shift
    const auto typeKeys = [&] {
        if (!sendKeymap(keysyms))
            return false;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const auto [index, shifted] = keys.at(i);
            if (shifted) {
                sendKey(shiftKey, true);
                zwp_virtual_keyboard_v1_modifiers(keyboard_, shiftMask, 0, 0, 0);
            }
            sendKey(index, true);
            sendKey(index, false);
            if (shifted) {
                sendKey(shiftKey, false);
                zwp_virtual_keyboard_v1_modifiers(keyboard_, 0, 0, 0, 0);
            }
            if ((i + 1) % keysBetweenWaits == 0 && !connection_->roundtrip())
                return false;
        }
        keys.clear();
        keysyms = keymapSymbols;
        return connection_->roundtrip() && !connection_->hasFailed();
    };
    for (const TypedCharacters::Stroke& stroke : TypedCharacters::strokes(text, target)) {
        const QString name = TypedCharacters::keysymName(stroke.keysym);
        qsizetype index = keysyms.indexOf(name);
        if (index < 0) {
            if (keysyms.size() == largestKeymap && !typeKeys())
                return std::unexpected(KeyEventError(KeyEventError::Kind::unavailable));
            keysyms.append(name);
            index = keysyms.size() - 1;
        }
        keys.append({int(index), stroke.shifted});
    }
    if (!keys.isEmpty() && !typeKeys())
        return std::unexpected(KeyEventError(KeyEventError::Kind::unavailable));
    return {};
}
