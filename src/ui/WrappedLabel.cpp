/*
 * Answers heightForWidth() from a ring of the last eight measured widths, which is emptied when
 * the text, font or any other part of the label's shape differs from the one the answers were made
 * for.
 */
#include "ui/WrappedLabel.h"

WrappedLabel::~WrappedLabel() = default;

WrappedLabel::Shape WrappedLabel::shape() const {
    return {text(), font(), contentsMargins(), alignment(), margin(), indent(), wordWrap(), textFormat()};
}

int WrappedLabel::heightForWidth(int width) const {
    Shape now = shape();
    if (!answers_)
        answers_ = std::make_unique<Answers>();
    if (!(now == answers_->shape))
        *answers_ = Answers{.shape = std::move(now)};
    for (const Measured& known : answers_->heights) {
        if (known.width == width)
            return known.height;
    }
    const int height = QLabel::heightForWidth(width);
    // Once the ring is full this overwrites the oldest answer; next runs 6, 7, 0.
    answers_->heights[answers_->next] = {width, height};
    answers_->next = (answers_->next + 1) % answers_->heights.size();
    return height;
}
