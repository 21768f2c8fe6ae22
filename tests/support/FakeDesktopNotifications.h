#pragma once

#include "platform/DesktopNotifications.h"

#include <QList>

// A notification service that keeps what it was given; with answering false it behaves as a desktop that
// has none.
class FakeDesktopNotifications final : public DesktopNotifications {
public:
    void notify(const DesktopNotice& notice, std::function<void(bool shown)> done) override {
        if (answering)
            shown.append(notice);
        if (done)
            done(answering);
    }

    bool answering = true;
    QList<DesktopNotice> shown;
};
