#pragma once

#include "platform/Pasteboard.h"

// The desktop clipboard through QClipboard: CLIPBOARD for copy and paste, PRIMARY for the selection.
class QtPasteboard final : public Pasteboard {
public:
    std::optional<QString> text() const override;
    void setText(const QString& text) override;
    void clear() override;
    std::optional<QString> primarySelectionText() const override;
};
