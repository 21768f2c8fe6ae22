/*
 * Paints the logo directly and stacks the tutorial below it as child widgets. The first show event
 * starts the logo's fade, the optional pulse and, unless the stored flag says the tutorial was
 * dismissed, a set of single-shot timers. The first timer builds the tutorial with its three rows
 * transparent; the later ones fade in the rows and light up the keycaps, so the build has to come
 * first. The logo animations only write a member and ask for a repaint, and paintEvent places the
 * logo from those members and the tutorial's position.
 */
#include "onboarding/LoadingView.h"

#include "platform/Icons.h"
#include "platform/UserDefaults.h"
#include "ui/SchemeFollow.h"
#include "ui/Theme.h"
#include "ui/ThemedBackground.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int logoSize = 160;

// Multiplies the alpha the colour already has: an alpha of 0.8 with opacity 0.5 gives 0.4, and an
// opaque colour gets just the opacity.
QColor at(QColor color, qreal opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// Uses opacity 0 rather than hide(), so the widget keeps its place in the layout and nothing moves
// when it fades in.
void hideWithOpacity(QWidget* widget) {
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
}

// Drives the effect that hideWithOpacity put on the widget from 0 to 1. A widget without one is
// left as it is, so a call after the fade has ended does nothing.
void fadeIn(QWidget* widget, int durationMs) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect)
        return;
    auto* animation = new QVariantAnimation(widget);
    animation->setDuration(durationMs);
    animation->setEasingCurve(QEasingCurve::OutQuad);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QObject::connect(animation, &QVariantAnimation::valueChanged, effect,
                     [effect](const QVariant& value) { effect->setOpacity(value.toReal()); });
    // Taking the effect off deletes it and lets the widget paint directly again. The fade has
    // reached full opacity by then, so nothing jumps on screen.
    QObject::connect(animation, &QVariantAnimation::finished, widget,
                     [widget] { widget->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

// Only prepares the animations; showEvent starts them. Both are made even when useAnimation is
// false, so pulse_ can be asked for its state without a null check.
LoadingView::LoadingView(UserDefaults& defaults, std::function<QStringList()> keycaps, bool useAnimation,
                         std::function<void()> onComplete, QWidget* parent)
    : QWidget(parent), defaults_(defaults), keycaps_(std::move(keycaps)), useAnimation_(useAnimation),
      onComplete_(std::move(onComplete)) {
    setAccessibleName(QStringLiteral("Loading"));
    fade_ = new QVariantAnimation(this);
    fade_->setDuration(800);
    fade_->setEasingCurve(QEasingCurve::InOutQuad);
    fade_->setStartValue(0.3);
    fade_->setEndValue(1.0);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        logoOpacity_ = value.toReal();
        update();
    });
    // One breath takes 1.5 s: scale 1.0, then 1.05 after 750 ms, then 1.0 again. The equal ends
    // let the endless loop repeat without a jump.
    pulse_ = new QVariantAnimation(this);
    pulse_->setDuration(1500);
    pulse_->setEasingCurve(QEasingCurve::InOutQuad);
    pulse_->setKeyValueAt(0, 1.0);
    pulse_->setKeyValueAt(0.5, 1.05);
    pulse_->setKeyValueAt(1, 1.0);
    pulse_->setLoopCount(-1);
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        logoScale_ = value.toReal();
        update();
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 28, 0, 0);
    column->addStretch();
    // The logo is painted, not laid out, so the layout only holds room for it: 160 - 60 + 24 = 124
    // px. The items are stretch, space, stretch, and buildTutorial counts on that order when it
    // inserts at index 2.
    column->addSpacing(logoSize - 60 + 24);
    column->addStretch();
}

void LoadingView::buildTutorial() {
    tutorial_ = new QWidget(this);
    auto* block = new QVBoxLayout(tutorial_);
    block->setContentsMargins(0, 20, 0, 0);
    block->setSpacing(20);

    keycapRow_ = new QWidget(tutorial_);
    auto* keys = new QHBoxLayout(keycapRow_);
    keys->setContentsMargins(0, 0, 0, 0);
    keys->setSpacing(8);
    keys->setAlignment(Qt::AlignCenter);
    block->addWidget(keycapRow_, 0, Qt::AlignHCenter);

    instruction_ = new QWidget(tutorial_);
    auto* lines = new QVBoxLayout(instruction_);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    auto* press = new QLabel(tr("Press this key to start transcribing"), instruction_);
    press->setFont(Theme::systemFont(18, QFont::DemiBold));
    auto* click = new QLabel(tr("Click where you want text to appear, then press this key"), instruction_);
    click->setFont(Theme::systemFont(14));
    click->setWordWrap(true);
    click->setMaximumWidth(550);
    for (QLabel* line : {press, click}) {
        line->setAlignment(Qt::AlignCenter);
        line->setAccessibleName(line->text());
        lines->addWidget(line, 0, Qt::AlignHCenter);
    }
    Theme::followStyleSheet(press, [press] {
        const bool dark = Theme::schemeOf(press) == ColorScheme::dark;
        return QStringLiteral("color: %1").arg(dark ? QStringLiteral("white") : QStringLiteral("black"));
    });
    Theme::followStyleSheet(click, [click] {
        const bool dark = Theme::schemeOf(click) == ColorScheme::dark;
        // HexArgb writes the alpha into the colour name; the plain name() would drop it and make
        // the text solid.
        return QStringLiteral("color: %1")
            .arg(at(dark ? Qt::white : Qt::black, dark ? 0.7 : 0.6).name(QColor::HexArgb));
    });
    block->addWidget(instruction_, 0, Qt::AlignHCenter);

    buttons_ = new QWidget(tutorial_);
    auto* buttonColumn = new QVBoxLayout(buttons_);
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    buttonColumn->setSpacing(16);
    auto* proceed = new QPushButton(tr("Continue"), buttons_);
    proceed->setAccessibleName(proceed->text());
    proceed->setCursor(Qt::PointingHandCursor);
    proceed->setFont(Theme::systemFont(16, QFont::DemiBold));
    proceed->setIcon(Icons::icon(QStringLiteral("arrow.right"), Qt::white));
    proceed->setLayoutDirection(Qt::RightToLeft);
    Theme::followStyleSheet(proceed, [proceed] {
        return QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: "
                              "10px; padding: 14px 32px; }")
            .arg(Theme::color(NamedColor::AppAccentColor, proceed).name());
    });
    // Laid out from its label: the style's own button height would leave a sliver of it under the padding.
    const QFontMetrics metrics(proceed->font());
    // The 2 * 32 and 2 * 14 repeat the padding in the style sheet above and must change with it. A
    // text 80 px wide in a font 20 px high gives a minimum of 172 by 48 px.
    proceed->setMinimumSize(metrics.horizontalAdvance(proceed->text()) + 8 + 16 + 2 * 32 + 4,
                            std::max(metrics.height(), 16) + 2 * 14);
    connect(proceed, &QPushButton::clicked, this, &LoadingView::pressContinue);
    dontShowAgain_ = new QCheckBox(tr("Don't show this again"), buttons_);
    dontShowAgain_->setAccessibleName(dontShowAgain_->text());
    dontShowAgain_->setFont(Theme::systemFont(13));
    // The Parts' black at 0.5 reads 3.9:1 on the light page; the secondary text colour reads.
    Theme::followStyleSheet(dontShowAgain_, [box = dontShowAgain_] {
        return QStringLiteral("QCheckBox { color: %1; }")
            .arg(Theme::color(NamedColor::AppTextSecondary, box).name(QColor::HexArgb));
    });
    buttonColumn->addWidget(proceed, 0, Qt::AlignHCenter);
    buttonColumn->addWidget(dontShowAgain_, 0, Qt::AlignHCenter);
    block->addWidget(buttons_, 0, Qt::AlignHCenter);

    // Between the logo's space and the lower stretch.
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->insertWidget(2, tutorial_, 0, Qt::AlignHCenter);
    // Shown at once, so isTutorialShown is true when this returns and the next paint moves the
    // logo above the block, before any row can be seen.
    tutorial_->show();
    for (QWidget* staged : {keycapRow_, instruction_, buttons_})
        hideWithOpacity(staged);
}

// The endless pulse would keep waking the idle program behind the main content.
void LoadingView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Only a running pulse is paused, so showEvent resumes just what was stopped here and never
    // starts a pulse that useAnimation_ had ruled out.
    if (pulse_->state() == QAbstractAnimation::Running)
        pulse_->pause();
}

bool LoadingView::isTutorialShown() const {
    // isVisibleTo leaves aside whether this view itself is on screen: the answer stays true while
    // the window is hidden and turns false once pressContinue hides the block.
    return tutorial_ && tutorial_->isVisibleTo(this);
}

bool LoadingView::isPulsing() const {
    return pulse_->state() == QAbstractAnimation::Running;
}

QStringList LoadingView::shownKeycaps() const {
    QStringList caps;
    for (const QLabel* cap : keycapLabels_)
        caps << cap->text();
    return caps;
}

void LoadingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (pulse_->state() == QAbstractAnimation::Paused)
        pulse_->resume();
    // A later show resumes the pulse above but does not replay the fade or set the tutorial's
    // timers again.
    if (appeared_)
        return;
    appeared_ = true;
    fade_->start();
    if (useAnimation_)
        pulse_->start();
    if (defaults_.boolValue(QLatin1String(tutorialSeenKey)))
        return;
    // All measured from the appearance; they belong to the screen and end with it.
    QTimer::singleShot(tutorialMs, this, [this] { startTutorial(); });
    QTimer::singleShot(hotkeyMs, this, [this] {
        if (tutorial_)
            fadeIn(keycapRow_, 500);
    });
    QTimer::singleShot(glowMs, this, [this] {
        glow_ = true;
        // Changing a property does not make Qt look at the [glow="true"] selector again, so each
        // cap is polished to get the stronger border, the accent at 0.8 instead of 0.3.
        for (QLabel* cap : std::as_const(keycapLabels_)) {
            cap->setProperty("glow", true);
            cap->style()->polish(cap);
        }
    });
    QTimer::singleShot(instructionMs, this, [this] {
        if (tutorial_)
            fadeIn(instruction_, 400);
    });
    QTimer::singleShot(buttonMs, this, [this] {
        if (tutorial_)
            fadeIn(buttons_, 400);
    });
}

void LoadingView::buildKeycaps() {
    qDeleteAll(keycapLabels_);
    keycapLabels_.clear();
    const auto style = [](const QWidget* cap) {
        const bool dark = Theme::schemeOf(cap) == ColorScheme::dark;
        const QColor accent = Theme::color(NamedColor::AppAccentColor, cap);
        return QStringLiteral(
                   "QLabel { color: %1; background: %2; border-radius: 10px; padding: 12px 16px; border: 2px "
                   "solid %3; } QLabel[glow=\"true\"] { border-color: %4; }")
            .arg(dark ? QStringLiteral("white") : QStringLiteral("black"),
                 (dark ? at(Qt::white, 0.1) : at(Qt::gray, 0.15)).name(QColor::HexArgb),
                 at(accent, 0.3).name(QColor::HexArgb), at(accent, 0.8).name(QColor::HexArgb));
    };
    // Asked when the row is built, so it shows the shortcut of that moment. Without a callback the
    // row stays empty.
    const QStringList caps = keycaps_ ? keycaps_() : QStringList();
    for (const QString& part : caps) {
        auto* cap = new QLabel(part, keycapRow_);
        cap->setAccessibleName(part);
        QFont font = Theme::systemFont(28, QFont::Bold);
        cap->setFont(font);
        Theme::followStyleSheet(cap, [cap, style] { return style(cap); });
        cap->setProperty("glow", glow_);
        keycapRow_->layout()->addWidget(cap);
        keycapLabels_ << cap;
    }
}

void LoadingView::startTutorial() {
    // The flag is read again because two seconds have passed since showEvent read it. If it was
    // set meanwhile, tutorial_ stays null and the later timers have nothing to fade in.
    if (tutorial_ || defaults_.boolValue(QLatin1String(tutorialSeenKey)))
        return;
    // Made only when it runs: a user who dismissed it for good has none of it on screen or on the bus.
    buildTutorial();
    buildKeycaps();
}

// The box counts only when Continue is pressed; ticking it alone stores nothing. If it is ticked,
// the flag is stored and the block hidden before onComplete_ runs.
void LoadingView::pressContinue() {
    if (dontShowAgain_->isChecked()) {
        defaults_.setValue(QLatin1String(tutorialSeenKey), true);
        tutorial_->hide();
    }
    if (onComplete_)
        onComplete_();
}

void LoadingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ColorScheme scheme = Theme::schemeOf(this);
    ThemedBackground::paint(painter, QRectF(rect()), BackgroundStyle::page, scheme);
    // The band under the title bar.
    painter.fillRect(
        QRectF(0, 0, width(), 28),
        at(scheme == ColorScheme::dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xEC, 0xEC, 0xEC), 0.8));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Set after the background and the band are painted, so only the logo fades.
    painter.setOpacity(logoOpacity_);
    const qreal size = logoSize * (useAnimation_ ? logoScale_ : 1.0);
    // Half the size difference is added so the logo grows around its centre: at scale 1.05 it is
    // 168 px and starts 4 px higher. Without the tutorial, in a view 600 px high, the unscaled
    // logo starts at 440 / 2 - 60 = 160. With it, the unscaled logo ends 24 px above the block.
    const qreal top = isTutorialShown() ? tutorial_->y() - 24 - logoSize + (logoSize - size) / 2
                                        : (height() - logoSize) / 2.0 - 60 + (logoSize - size) / 2;
    const QRectF where((width() - size) / 2, top, size, size);
    // The program's mark stands for both the dark and the light logo.
    Icons::applicationIcon().paint(&painter, where.toAlignedRect());
}
