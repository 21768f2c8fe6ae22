/*
 * Drives the text-target program through a file and its output: start() passes the file's path and
 * waits for the ready line, text() reads the file, and focus() needs the window id taken from that
 * line.
 */
#include "support/TextTarget.h"

#include "support/DesktopHelpers.h"

#include <QFile>
#include <QTest>

bool TextTarget::start(const QString& initialText, std::chrono::milliseconds timeout) {
    QStringList arguments{dir_.filePath("text")};
    if (!initialText.isEmpty())
        arguments << initialText;
    if (!dir_.isValid() || !process_.start(CORVELLAN_TEXT_TARGET, arguments))
        return false;
    const std::optional<QString> ready = process_.waitForLine("ready ", timeout);
    if (!ready)
        return false;
    // "ready 4194311" leaves "4194311".
    windowId_ = ready->section(' ', 1);
    return true;
}

QString TextTarget::text() const {
    QFile file(dir_.filePath("text"));
    // A file that cannot be opened counts as empty text.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

bool TextTarget::waitForText(const QString& expected, std::chrono::milliseconds timeout) const {
    return QTest::qWaitFor([&] { return text() == expected; }, static_cast<int>(timeout.count()));
}

bool TextTarget::focus() {
    return runProgram("xdotool", {"windowfocus", "--sync", windowId_}).succeeded();
}
