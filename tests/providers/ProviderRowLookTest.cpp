// A provider row's state as it is drawn, in either colour scheme.
#include "providers/ProviderRow.h"
#include "providers/ProviderType.h"
#include "support/TestServices.h"
#include "ui/Theme.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The colour a label's text is drawn in, read off the picture of the widget that holds it: the pixel that
// differs most from the background at the label's corner.
QColor inkOf(QWidget* holder, const QLabel* label) {
    const QImage picture = holder->grab().toImage();
    const QRect area(label->mapTo(holder, QPoint(0, 0)), label->size());
    const QColor background = picture.pixelColor(area.topLeft());
    QColor ink = background;
    int farthest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            const int distance = std::abs(c.red() - background.red()) +
                                 std::abs(c.green() - background.green()) +
                                 std::abs(c.blue() - background.blue());
            if (distance > farthest) {
                farthest = distance;
                ink = c;
            }
        }
    return ink;
}

// The row's texts sit inside a styled button, which drew them in its own text colour whatever the label's
// palette said; the state is drawn grey or in the accent of the scheme switched to, both ways.
TEST(ProviderRowLook, TheStateIsDrawnInItsOwnColourInEitherScheme) {
    TestServices desktop{AppServices::Layer::platform};
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
        for (bool configured : {false, true}) {
            QWidget window;
            const ColorScheme other = scheme == ColorScheme::dark ? ColorScheme::light : ColorScheme::dark;
            Theme::setScheme(&window, other);
            Theme::applyToApplication(other);
            auto* row = new ProviderRow({ProviderType::openAI, configured, false, true, {}, {}}, &window);
            row->resize(500, 80);
            window.resize(500, 80);
            window.show();
            Theme::setScheme(&window, scheme);
            Theme::applyToApplication(scheme);
            QCoreApplication::processEvents();
            const QString text = configured ? "Configured" : "Not Configured";
            const QLabel* state = nullptr;
            for (const QLabel* label : row->findChildren<QLabel*>())
                if (label->text() == text)
                    state = label;
            ASSERT_NE(state, nullptr) << text.toStdString();
            const QColor expected = ProviderRow::stateColor(configured, scheme);
            const QColor drawn = inkOf(row, state);
            const int off = std::abs(drawn.red() - expected.red()) +
                            std::abs(drawn.green() - expected.green()) +
                            std::abs(drawn.blue() - expected.blue());
            EXPECT_LT(off, 60) << text.toStdString() << " drawn " << drawn.name().toStdString()
                               << ", expected " << expected.name().toStdString();
        }
    Theme::applyToApplication(Theme::selectedScheme());
}

} // namespace
