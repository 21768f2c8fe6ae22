#pragma once
// A clipboard nothing is copied to, for screens a benchmark builds that only hold one for their copy buttons.

#include "platform/Pasteboard.h"

#include <optional>

class NoPasteboard final : public Pasteboard {
public:
    std::optional<QString> text() const override { return std::nullopt; }
    void setText(const QString&) override {}
    void clear() override {}
    bool textWasFetched() const override { return true; }
    std::optional<QString> primarySelectionText() const override { return std::nullopt; }
    void setPrimarySelectionText(const std::optional<QString>&) override {}
    bool focusedWindowHoldsPrimarySelection() const override { return false; }
};
