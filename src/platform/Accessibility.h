#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// What the focused text element says about its text and selection.
struct FocusedElementText {
    struct Range {
        qint64 location = 0;
        qint64 length = 0;
        bool operator==(const Range&) const = default;
    };

    std::optional<QString> selectedText;
    std::optional<QString> value;
    std::optional<Range> selectedRange;

    bool operator==(const FocusedElementText&) const = default;
};

// The desktop's accessibility services: whether the program may read other windows and post keys into
// them, and what the focused element shows.
class Accessibility {
public:
    virtual ~Accessibility() = default;

    // Trusted means the program can post key events into other applications.
    virtual bool isTrusted() const = 0;
    // Asks the focused element of the focused application for its text, off the main thread; done runs on
    // the main thread with nothing when there is no accessibility bus or no focused text element.
    virtual void readFocusedElementText(QObject* context,
                                        std::function<void(std::optional<FocusedElementText>)> done) = 0;
    // The address of the page in the active window of the browser with that process, as its tree tells
    // it; empty when it tells none. Blocking: call off the main thread.
    virtual QString browserPageAddress(qint64 processId) = 0;
    // While wanted, browsers started from the desktop's launchers build the tree that tells the address
    // (it costs them work on every page, so only while a style names a website).
    virtual void setBrowserAddressesWanted(bool wanted) = 0;
};
