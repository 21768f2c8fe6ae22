#pragma once

#include "support/ChildProcess.h"

#include <QString>
#include <QTemporaryDir>

#include <chrono>

// The text-target tool in a process of its own: a window whose text field has the keyboard focus, so
// keys and pastes sent to the focused window land there; the test reads what arrived.
class TextTarget {
public:
    // Starts it and waits until its field has the focus; initialText starts out selected.
    bool start(const QString& initialText = {}, std::chrono::milliseconds timeout = std::chrono::seconds(15));

    QString windowId() const { return windowId_; }
    QString text() const;
    bool waitForText(const QString& expected,
                     std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // Gives the keyboard focus back to the window (works without a window manager).
    bool focus();

private:
    QTemporaryDir dir_;
    ChildProcess process_;
    QString windowId_;
};
