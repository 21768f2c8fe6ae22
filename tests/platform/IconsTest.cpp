#include "platform/Icons.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// A symbol's white details are cut into its shape: coloured, they stay see-through, not filled over.
TEST(Icons, WhiteDetailsOfASymbolStaySeeThroughAndTheShapeTakesTheColour) {
    const QColor red(Qt::red);
    struct Case {
        const char* name;
        QPoint body;   // on the black shape, in a 24-point box
        QPoint detail; // on a white detail
    };
    const Case cases[] = {
        {"checkmark.circle.fill", {12, 4}, {10, 14}},
        {"play.rectangle.fill", {4, 12}, {12, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const qreal ratio : {1.0, 2.0}) {
            const QImage image = Icons::pixmap(c.name, QSize(24, 24), red, ratio).toImage();
            ASSERT_FALSE(image.isNull());
            const QColor body = image.pixelColor(c.body * ratio);
            EXPECT_EQ(body.alpha(), 255);
            EXPECT_EQ(body.rgb(), red.rgb());
            EXPECT_LT(image.pixelColor(c.detail * ratio).alpha(), 64);
        }
    }
}

} // namespace
