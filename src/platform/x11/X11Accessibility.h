#pragma once

#include "platform/Accessibility.h"

#include <QThreadPool>

// Trusted means an X11 session whose server has XTEST. The focused element is found through AT-SPI, on a
// thread of its own (AT-SPI calls are blocking D-Bus round trips), and only when the accessibility bus is
// already running: the program never starts it.
class X11Accessibility final : public Accessibility {
public:
    X11Accessibility();
    ~X11Accessibility() override;

    bool isTrusted() const override;
    void readFocusedElementText(QObject* context,
                                std::function<void(std::optional<FocusedElementText>)> done) override;

private:
    QThreadPool pool_;
};
