#include "platform/linux/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

Pasteboard& Pasteboard::shared() {
    static QtPasteboard pasteboard;
    return pasteboard;
}

namespace {

std::optional<QString> plainText(QClipboard::Mode mode) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || (mode == QClipboard::Selection && !clipboard->supportsSelection()))
        return std::nullopt;
    const QMimeData* data = clipboard->mimeData(mode);
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

} // namespace

std::optional<QString> QtPasteboard::text() const {
    return plainText(QClipboard::Clipboard);
}

void QtPasteboard::setText(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text, QClipboard::Clipboard);
}

void QtPasteboard::clear() {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->clear(QClipboard::Clipboard);
}

std::optional<QString> QtPasteboard::primarySelectionText() const {
    return plainText(QClipboard::Selection);
}
