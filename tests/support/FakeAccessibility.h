#pragma once

#include "platform/Accessibility.h"

#include <QMetaObject>
#include <QPointer>

// Trust and the focused element's text as the test sets them; answers arrive on the next event-loop turn,
// as the real query's do.
class FakeAccessibility final : public Accessibility {
public:
    bool isTrusted() const override { return trusted; }
    void readFocusedElementText(QObject* context,
                                std::function<void(std::optional<FocusedElementText>)> done) override {
        ++queries;
        QPointer<QObject> guard(context);
        QMetaObject::invokeMethod(
            context,
            [guard, done, answer = focused] {
                if (guard)
                    done(answer);
            },
            Qt::QueuedConnection);
    }

    QString browserPageAddress(qint64 processId) override {
        addressAskedOf = processId;
        return address;
    }
    void setBrowserAddressesWanted(bool wanted) override { addressesWanted = wanted; }

    bool trusted = true;
    QString address;
    qint64 addressAskedOf = 0;
    std::optional<bool> addressesWanted;
    std::optional<FocusedElementText> focused;
    int queries = 0;
};
