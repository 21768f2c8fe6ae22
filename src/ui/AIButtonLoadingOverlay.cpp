/*
 * Puts a spinner and a label in a row and fades both through a single opacity effect. The
 * constructor installs the effect and leaves the widget hidden; setLoading() shows it before the
 * fade in and hides it after the fade out. The spinner needs no call from here, as it starts and
 * stops on its own show and hide events.
 */
#include "ui/AIButtonLoadingOverlay.h"

#include "ui/AILoadingSpinner.h"
#include "ui/FormText.h"
#include "ui/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>

namespace {
constexpr int fadeMs = 200;
}

AIButtonLoadingOverlay::AIButtonLoadingOverlay(const QString& text, qreal size, QWidget* parent)
    : QWidget(parent), spinner_(new AILoadingSpinner(size, 1.5, this)), label_(new QLabel(text, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(Theme::systemFont(13, QFont::Medium));
    FormText::setTextColor(label_, QColor::fromRgbF(1, 1, 1, 0.9f));
    row->addWidget(label_, 0, Qt::AlignVCenter);
    setGraphicsEffect(new QGraphicsOpacityEffect(this));
    setVisible(false);
}

void AIButtonLoadingOverlay::setLoading(bool loading) {
    if (loading == isLoading_)
        return;
    isLoading_ = loading;
    auto* effect = static_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    auto* fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(fadeMs);
    if (loading) {
        // Zero before the widget shows, so that no frame appears at the opacity left from before.
        effect->setOpacity(0);
        setVisible(true);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
    } else {
        // Starts from the present opacity: a fade in cut off at 0.4 goes from 0.4 down to 0,
        // without a jump to full.
        fade->setStartValue(effect->opacity());
        fade->setEndValue(0.0);
        connect(fade, &QPropertyAnimation::finished, this, [this] {
            // A later setLoading(true) may have come in during the fade.
            if (!isLoading_)
                setVisible(false);
        });
    }
    // Each change of the flag makes a new animation, which would otherwise stay behind as a child
    // of this widget.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
