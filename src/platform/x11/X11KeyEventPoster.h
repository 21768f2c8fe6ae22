#pragma once

#include "platform/KeyEventPoster.h"

// Key events through the XTEST extension, as if typed on the keyboard.
class X11KeyEventPoster final : public KeyEventPoster {
public:
    bool isAvailable() const override;
    std::expected<void, KeyEventError> postKey(Key key, int modifiers, bool down) override;
    void releaseHeldModifiers() override;
};
