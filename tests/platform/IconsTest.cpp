#include "platform/Icons.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace {

// A symbol's white details are cut into its shape: coloured, they stay see-through, not filled over, in any
// colour (white included) and at any pixel ratio.
TEST(Icons, WhiteDetailsOfASymbolStaySeeThroughAndTheShapeTakesTheColour) {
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
        for (const QColor& colour : {QColor(Qt::red), QColor(Qt::white), QColor(0x05, 0x5E, 0xD2)}) {
            for (const qreal ratio : {1.0, 2.0}) {
                SCOPED_TRACE(std::string(c.name) + " " + colour.name().toStdString() + " " +
                             std::to_string(ratio));
                const QImage image = Icons::pixmap(c.name, QSize(24, 24), colour, ratio).toImage();
                ASSERT_FALSE(image.isNull());
                const QColor body = image.pixelColor(c.body * ratio);
                EXPECT_EQ(body.alpha(), 255);
                EXPECT_EQ(body.rgb(), colour.rgb());
                EXPECT_LT(image.pixelColor(c.detail * ratio).alpha(), 64);
                EXPECT_EQ(image.pixelColor(QPoint(0, 0)).alpha(), 0);
            }
        }
    }
}

// A name without a picture draws nothing and is listed, so tests can find screens that ask for one.
TEST(Icons, ASymbolWithoutAPictureIsEmptyAndListed) {
    EXPECT_TRUE(Icons::pixmap("no.such.symbol", {24, 24}, Qt::black).isNull());
    EXPECT_TRUE(Icons::unknownRequested().contains("no.such.symbol"));
}

} // namespace
