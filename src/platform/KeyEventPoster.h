#pragma once

#include <QString>

#include <expected>
#include <functional>

// Why a synthetic key event could not be posted.
class KeyEventError {
public:
    enum class Kind { unavailable, unmappedKey, awaitingConsent, refused, sessionClosed };

    explicit KeyEventError(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }
    QString description() const;

private:
    Kind kind_;
};

// Synthetic key events into whatever window has the keyboard focus.
class KeyEventPoster {
public:
    enum class Key { V, C, Return, Insert };
    enum Modifier { noModifier = 0, control = 1, shift = 2 };

    virtual ~KeyEventPoster() = default;

    virtual bool isAvailable() const = 0;
    // Key down presses the modifiers first, then the key; key up releases the key, then the modifiers.
    virtual std::expected<void, KeyEventError> postKey(Key key, int modifiers, bool down) = 0;
    // Lets go of modifier keys the user still holds, so they do not combine with the posted keys.
    virtual void releaseHeldModifiers() = 0;
    // Where typed text goes: a terminal runs what was typed at each Return.
    enum class TextTarget { application, terminal };
    // Types the text key by key, for sessions whose clipboard no background program may set. A line break
    // is Shift+Return, a new line where a plain Return would send a message or a form; into a terminal the
    // lines are joined with a space, so nothing runs. Only a keyboard whose keymap it may change (or that
    // takes key symbols) can type any character; the others refuse.
    virtual std::expected<void, KeyEventError> typeText(const QString& text, TextTarget target) {
        (void)text;
        (void)target;
        return std::unexpected(KeyEventError(KeyEventError::Kind::unavailable));
    }
    // A dictation has started and keys will follow: where the desktop asks the user first, it asks now,
    // while the user speaks.
    virtual void prepare() {}
    // Whether the desktop asks the user before keys may be sent (its portal), and the asking: done runs
    // once, on the main thread, with the answer; an earlier refusal is asked again. Elsewhere nothing asks.
    virtual bool asksConsent() const { return false; }
    virtual void requestConsent(std::function<void(std::expected<void, KeyEventError>)> done) { done({}); }
};
