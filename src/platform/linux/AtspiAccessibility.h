#pragma once

#include "platform/Accessibility.h"

#include <QThreadPool>

#include <functional>

class FrontmostApplication;

// The focused element is found through AT-SPI, on a thread of its own (AT-SPI calls are blocking D-Bus
// round trips), and only when the accessibility bus is already running: the program never starts it.
// Whether keys can be posted is the window system's question, answered by the check it is given; the
// focused element is looked for in the front application.
class AtspiAccessibility final : public Accessibility {
public:
    AtspiAccessibility(FrontmostApplication& frontmost, std::function<bool()> canPostKeys);
    ~AtspiAccessibility() override;

    bool isTrusted() const override { return canPostKeys_(); }
    void readFocusedElementText(QObject* context,
                                std::function<void(std::optional<FocusedElementText>)> done) override;
    QString browserPageAddress(qint64 processId) override;
    void setBrowserAddressesWanted(bool wanted) override;

private:
    FrontmostApplication& frontmost_;
    std::function<bool()> canPostKeys_;
    QThreadPool pool_;
};
