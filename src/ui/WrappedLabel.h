#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>

#include <array>
#include <cstddef>
#include <memory>

// A label whose text may wrap. Layouts ask a wrapped text its height again and again at the same few widths
// (they keep no answer for the minimum height, and a scroll area tries the widths beside its scroll bar),
// and every answer lays the whole text out anew: this label keeps its last answers for as long as the text
// and everything else its height depends on stay the same.
class WrappedLabel : public QLabel {
public:
    using QLabel::QLabel;
    ~WrappedLabel() override;

    int heightForWidth(int width) const override;

private:
    struct Shape {
        QString text;
        QFont font;
        QMargins contents;
        Qt::Alignment alignment;
        int margin = 0;
        int indent = 0;
        bool wrap = false;
        Qt::TextFormat format = Qt::AutoText;

        bool operator==(const Shape&) const = default;
    };
    struct Measured {
        int width = -1;
        int height = 0;
    };
    struct Answers {
        Shape shape;
        std::array<Measured, 8> heights{};
        std::size_t next = 0;
    };

    Shape shape() const;

    // Made on the first ask: most labels are never asked.
    mutable std::unique_ptr<Answers> answers_;
};
