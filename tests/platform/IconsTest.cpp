#include "platform/Icons.h"

#include <QIcon>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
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

// The most covered pixel of a symbol shows the colour asked for, at every size and pixel ratio, however
// thin its strokes come out (a chevron's are under a pixel wide at 10 points).
TEST(Icons, EverySymbolShowsItsFullColourSomewhere) {
    for (const char* name : {"chevron.right", "plus", "square.and.pencil", "list.bullet"}) {
        for (const int side : {10, 11, 12, 14, 16, 19}) {
            for (const qreal ratio : {1.0, 1.5, 2.0}) {
                SCOPED_TRACE(std::string(name) + " " + std::to_string(side) + " " + std::to_string(ratio));
                const QImage image = Icons::pixmap(name, QSize(side, side), QColor(0x64, 0x55, 0x99), ratio)
                                         .toImage()
                                         .convertToFormat(QImage::Format_ARGB32);
                int most = 0;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        most = std::max(most, qAlpha(image.pixel(x, y)));
                EXPECT_EQ(most, 255);
            }
        }
    }
}

// An icon is drawn at the size and pixel ratio it is shown at, not scaled from another size (which blurs a
// thin stroke), in its colour, and greyed when disabled.
TEST(Icons, AnIconIsDrawnAtTheSizeItIsShownAt) {
    const QColor colour(0x5C, 0x9D, 0xF0);
    const QIcon icon = Icons::icon("plus", colour);
    for (const int side : {11, 12, 14, 19}) {
        for (const qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(std::to_string(side) + " " + std::to_string(ratio));
            const QPixmap shown = icon.pixmap(QSize(side, side), ratio);
            EXPECT_EQ(shown.size(), QSize(side, side) * ratio);
            EXPECT_DOUBLE_EQ(shown.devicePixelRatio(), ratio);
            EXPECT_EQ(shown.toImage(), Icons::pixmap("plus", QSize(side, side), colour, ratio).toImage());
        }
    }
    // Painted straight onto a sharper surface, as some views do.
    QImage surface(QSize(24, 24), QImage::Format_ARGB32_Premultiplied);
    surface.setDevicePixelRatio(2);
    surface.fill(Qt::transparent);
    {
        QPainter painter(&surface);
        icon.paint(&painter, QRect(0, 0, 12, 12));
    }
    EXPECT_EQ(
        surface.convertToFormat(QImage::Format_ARGB32),
        Icons::pixmap("plus", QSize(12, 12), colour, 2).toImage().convertToFormat(QImage::Format_ARGB32));
    const QImage disabled = icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage();
    EXPECT_NE(disabled, Icons::pixmap("plus", QSize(16, 16), colour).toImage());
    EXPECT_EQ(disabled.pixelColor(8, 8).red(), disabled.pixelColor(8, 8).blue()); // grey
    EXPECT_TRUE(Icons::icon("no.such.symbol", colour).isNull());
}

// A name without a picture draws nothing and is listed, so tests can find screens that ask for one.
TEST(Icons, ASymbolWithoutAPictureIsEmptyAndListed) {
    EXPECT_TRUE(Icons::pixmap("no.such.symbol", {24, 24}, Qt::black).isNull());
    EXPECT_TRUE(Icons::unknownRequested().contains("no.such.symbol"));
}

} // namespace
