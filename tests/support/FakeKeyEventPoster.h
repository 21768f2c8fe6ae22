/*
 * Stands in for the real key poster in tests: posted keys, typed texts and modifier releases go
 * into public lists, stamped with the given clock so a test can check order and spacing. Clearing
 * available refuses both keys and text, while clearing types refuses text alone. A refused call
 * returns an error and leaves the lists as they were.
 */
#pragma once

#include "platform/Clock.h"
#include "platform/KeyEventPoster.h"

#include <QList>

// Records the key events posted, with the clock's time of each.
class FakeKeyEventPoster final : public KeyEventPoster {
public:
    struct Event {
        Key key;
        int modifiers;
        bool down;
        qint64 atMs;
        bool operator==(const Event&) const = default;
    };

    explicit FakeKeyEventPoster(const Clock& clock) : clock_(clock) {}

    bool isAvailable() const override { return available; }
    std::expected<void, KeyEventError> postKey(Key key, int modifiers, bool down) override {
        if (!available)
            return std::unexpected(KeyEventError(KeyEventError::Kind::unavailable));
        events.append(Event{key, modifiers, down, clock_.monotonicMs()});
        return {};
    }
    // Recorded even when available is false, unlike keys and text.
    void releaseHeldModifiers() override { modifierReleases.append(clock_.monotonicMs()); }
    std::expected<void, KeyEventError> typeText(const QString& text, TextTarget target) override {
        if (!available || !types)
            return std::unexpected(KeyEventError(KeyEventError::Kind::unavailable));
        typed.append({text, clock_.monotonicMs()});
        typedInto.append(target);
        return {};
    }

    bool available = true;
    bool types = true;
    QList<Event> events;
    QList<std::pair<QString, qint64>> typed; // each text, with the time it was typed
    QList<TextTarget> typedInto;
    QList<qint64> modifierReleases;

private:
    // Held by reference, so the clock must outlive the poster.
    const Clock& clock_;
};

inline void PrintTo(const FakeKeyEventPoster::Event& e, std::ostream* os) {
    // Indexed by the key's number, so the order must match Key's, and a key that gets printed
    // needs an entry here.
    static const char* names[] = {"V", "C", "Return", "Insert"};
    *os << names[int(e.key)] << (e.down ? " down" : " up") << " mods=" << e.modifiers << " at " << e.atMs
        << "ms";
}
