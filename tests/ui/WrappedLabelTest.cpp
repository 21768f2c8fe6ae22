/*
 * Checks that a WrappedLabel reports the same height for a width as a plain QLabel, before and
 * after a change to something that height depends on. The plain label is the reference: it gets
 * the same text, wrap setting and change, so no pixel height is written down here. One test body
 * runs once for each ShapeChange in the list at the end.
 */
#include "ui/WrappedLabel.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString paragraph = QStringLiteral(
    "A paragraph long enough to wrap over several lines at the width it is asked about, so that what it is "
    "drawn with decides how tall it is.");

struct ShapeChange {
    const char* what;
    std::function<void(QLabel&)> apply;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its name instead of
// the raw bytes of the struct.
void PrintTo(const ShapeChange& change, std::ostream* os) {
    *os << change.what;
}

class WrappedLabelHeight : public ::testing::TestWithParam<ShapeChange> {};

// An answer kept from before a change would cut the text or leave a gap under it.
TEST_P(WrappedLabelHeight, FollowsEveryChangeItDependsOn) {
    constexpr int width = 240;
    WrappedLabel label(paragraph);
    label.setWordWrap(true);
    QLabel plain(paragraph);
    plain.setWordWrap(true);
    ASSERT_EQ(label.heightForWidth(width), plain.heightForWidth(width));
    // Asked again, and at another width in between, as layouts do.
    ASSERT_EQ(label.heightForWidth(width / 2), plain.heightForWidth(width / 2));
    const int before = plain.heightForWidth(width);
    ASSERT_EQ(label.heightForWidth(width), before);

    GetParam().apply(label);
    GetParam().apply(plain);
    // Without a visible effect on the reference, a stale height would pass the comparison that
    // follows.
    ASSERT_NE(plain.heightForWidth(width), before) << "the change does not show in the height";
    EXPECT_EQ(label.heightForWidth(width), plain.heightForWidth(width));
    EXPECT_EQ(label.heightForWidth(width / 2), plain.heightForWidth(width / 2));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, WrappedLabelHeight,
    ::testing::Values(ShapeChange{"text", [](QLabel& l) { l.setText(paragraph + paragraph); }},
                      ShapeChange{"font",
                                  [](QLabel& l) {
                                      QFont font = l.font();
                                      // pixelSize() is -1 for a font set in points, which then
                                      // gets 30 pixels; a font of 13 pixels becomes 26.
                                      font.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() * 2 : 30);
                                      l.setFont(font);
                                  }},
                      ShapeChange{"contents margins", [](QLabel& l) { l.setContentsMargins(0, 20, 0, 20); }},
                      ShapeChange{"margin", [](QLabel& l) { l.setMargin(15); }},
                      ShapeChange{"wrapping", [](QLabel& l) { l.setWordWrap(false); }},
                      ShapeChange{"indent", [](QLabel& l) { l.setIndent(120); }}));

} // namespace
