/*
 * Builds the welcome page and keeps it in step with a WelcomeFlow that it owns. Clicks and switch
 * changes go straight to the flow; the flow answers with its changed signal, and render then reads
 * the whole state again and hands it to the rows, the model card and the button. The widgets keep
 * just what they need for painting, so the flow stays the one source of truth. Showing and hiding
 * the page is passed on to the flow as well. The columns and the button start fully transparent
 * and are faded in by render once the flow says they are visible.
 */
#include "onboarding/WelcomeView.h"

#include "onboarding/WelcomeLooks.h"

#include "platform/DisplaySession.h"
#include "platform/Icons.h"
#include "ui/AILoadingSpinner.h"
#include "ui/AccentSwitchToggle.h"
#include "ui/PaintedContent.h"
#include "ui/SchemeFollow.h"
#include "ui/ThemedBackground.h"

#include <QAbstractButton>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using PermissionStatus = WelcomeFlow::PermissionStatus;
using ModelStatus = WelcomeFlow::ModelDownloadStatus;

// The accessible name is set along with the text, so a label whose words change later must be
// updated through setText below to keep the two equal.
QLabel* label(const QString& text, int size, QFont::Weight weight, QWidget* parent) {
    auto* shown = new QLabel(text, parent);
    shown->setFont(Theme::systemFont(size, weight));
    shown->setAccessibleName(text);
    return shown;
}

// Changes one role in a copy of the label's palette, so its other colours stay as they were. The
// colour is a fixed value: it has to be set again when the scheme changes.
void setTextColor(QLabel* shown, const QColor& color) {
    QPalette palette = shown->palette();
    palette.setColor(QPalette::WindowText, color);
    shown->setPalette(palette);
}

void setText(QLabel* shown, const QString& text) {
    shown->setText(text);
    shown->setAccessibleName(text);
}

// A badge: a symbol or the "Pending" capsule, named for screen readers.
class Badge : public QLabel {
public:
    explicit Badge(QWidget* parent) : QLabel(parent) {
        setMinimumSize(80, 28);
        setAlignment(Qt::AlignCenter);
        setFont(Theme::systemFont(12, QFont::Medium));
        Theme::followTextColor(this, NamedColor::AppTextSecondary);
        spinner_ = new AILoadingSpinner(22, 3, this);
        spinner_->hide();
    }
    // The picture is cleared before the text is set, because a QLabel holds one content at a time
    // and setting a pixmap drops the text.
    void showPending() {
        spinner_->hide();
        setPixmap({});
        setText(QStringLiteral("Pending"));
        setAccessibleName(text());
        capsule_ = true;
        update();
    }
    void showBusy() {
        capsule_ = false;
        setText({});
        setPixmap({});
        setAccessibleName(QStringLiteral("In progress"));
        // The spinner is in no layout, so it is centred by hand from the badge's size at this
        // moment.
        spinner_->move((width() - spinner_->sizeHint().width()) / 2,
                       (height() - spinner_->sizeHint().height()) / 2);
        spinner_->show();
        update();
    }
    void showSymbol(const QString& symbol, const QColor& color, const QString& name) {
        capsule_ = false;
        spinner_->hide();
        setText({});
        // The pixmap is set after the text is emptied and replaces it. It is rendered at the
        // screen's pixel ratio to stay sharp on dense displays.
        setPixmap(Icons::pixmap(symbol, QSize(24, 24), color, devicePixelRatioF()));
        setAccessibleName(name);
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (capsule_) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            // Keeps the capsule 28 high and vertically centred however tall the badge grows, less
            // half a pixel on each side for the pen. In a badge 40 high the offset is 6, so it
            // runs from 6.5 to 33.5.
            const QRectF capsule =
                QRectF(rect()).adjusted(0.5, (height() - 28) / 2.0 + 0.5, -0.5, -(height() - 28) / 2.0 - 0.5);
            painter.setBrush(WelcomeLooks::at(Theme::color(NamedColor::AppCardBackground, this), 0.65));
            painter.setPen(QPen(WelcomeLooks::at(Theme::color(NamedColor::AppCardBorder, this), 0.55), 1));
            painter.drawRoundedRect(capsule, 14, 14);
        }
        // The label paints last so that the word lands on top of the capsule.
        QLabel::paintEvent(event);
    }

private:
    AILoadingSpinner* spinner_;
    bool capsule_ = false;
};

// The icon tile, title and description shared by the permission rows, the switch row and the model card.
class CardRow : public QWidget, public PaintedContent {
public:
    // With ownsLayout false the row layout is built but not installed on the widget: the subclass
    // must put it into a layout of its own, as ModelCard does, and set its margins.
    CardRow(const QString& icon, const QString& title, const QString& description, int descriptionLines,
            QWidget* parent, bool ownsLayout = true)
        : QWidget(parent), icon_(icon) {
        auto* row = new QHBoxLayout;
        if (ownsLayout) {
            setLayout(row);
            // The left margin leaves room for the tile, which is painted and not a widget: 20 of
            // inset, 48 of tile and 18 of gap put the texts at x 86. It must agree with tile().
            row->setContentsMargins(20 + 48 + 18, 16, 20, 16);
        }
        row->setSpacing(18);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(6);
        title_ = label(title, 16, QFont::DemiBold, this);
        Theme::followTextColor(title_, NamedColor::AppTextPrimary);
        description_ = label(description, 13, QFont::Normal, this);
        description_->setWordWrap(true);
        description_->setFixedWidth(180);
        // Caps the wrapped text at the given number of lines, with 4 pixels to spare: two lines at
        // a line spacing of 17 give 38.
        description_->setMaximumHeight(description_->fontMetrics().lineSpacing() * descriptionLines + 4);
        texts->addWidget(title_);
        texts->addWidget(description_);
        row->addLayout(texts, 1);
        row->addSpacing(28);
        // Whatever a subclass adds to this layout comes after the texts and the spacing, at the
        // right end of the row.
        trailing_ = row;
    }

    // The description's colour goes to its label at once, while the rest of the look is stored for
    // the next paintEvent.
    void setLook(const WelcomeLooks::CardLook& look, qreal radius = 22) {
        look_ = look;
        radius_ = radius;
        setTextColor(description_, look.description);
        update();
    }
    void setDescription(const QString& text) { setText(description_, text); }
    QLabel* description() const { return description_; }
    QHBoxLayout* trailing() const { return trailing_; }
    void setIcon(const QString& icon) {
        icon_ = icon;
        update();
    }
    // Uses the same tile() and glyphIn as the painting, so the reported rectangle follows the
    // symbol when a subclass moves the tile. It is rounded outwards to whole pixels.
    QList<QRect> paintedSymbolRects() const override {
        return {WelcomeLooks::glyphIn(tile()).toAlignedRect()};
    }

protected:
    // Centred on the height of the whole row. A card with more below its header has to override
    // this, or the tile would slide down with the added height.
    virtual QRectF tile() const { return {20, (height() - 48) / 2.0, 48, 48}; }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        WelcomeLooks::paintCard(painter, QRectF(rect()), look_, radius_);
        WelcomeLooks::paintTile(painter, tile(), look_, icon_);
    }

    QString icon_;
    QLabel* title_;
    QLabel* description_;
    QHBoxLayout* trailing_;
    WelcomeLooks::CardLook look_;
    qreal radius_ = 22;
};

} // namespace

class WelcomeView::PermissionRow : public CardRow {
public:
    PermissionRow(const QString& icon, const QString& title, const QString& description, QWidget* parent)
        : CardRow(icon, title, description, 3, parent), description_(description) {
        badge_ = new Badge(this);
        trailing()->addWidget(badge_);
    }

    // detail: words that replace the description (what the desktop asks, what it refused).
    void display(PermissionStatus status, const QString& detail = {}) {
        setLook(WelcomeLooks::permissionLook(status, this));
        // The words are chosen in order: the reason why pasting is unavailable comes first, then
        // the detail if there is one, then the row's own description. An empty detail therefore
        // brings the original words back.
        setDescription(status == PermissionStatus::unavailable ? waylandAccessibilityText()
                       : detail.isEmpty()                      ? description_
                                                               : detail);
        switch (status) {
        case PermissionStatus::pending:
            badge_->showPending();
            break;
        case PermissionStatus::requesting:
            badge_->showBusy();
            break;
        case PermissionStatus::granted:
            badge_->showSymbol(QStringLiteral("checkmark.circle.fill"),
                               WelcomeLooks::statusText(WelcomeLooks::systemGreen, this),
                               QStringLiteral("Granted"));
            break;
        case PermissionStatus::denied:
            badge_->showSymbol(QStringLiteral("xmark.octagon.fill"),
                               WelcomeLooks::statusText(WelcomeLooks::systemRed, this),
                               QStringLiteral("Denied"));
            break;
        case PermissionStatus::requiresManualSetup:
            badge_->showSymbol(QStringLiteral("gearshape.2.fill"),
                               WelcomeLooks::statusText(WelcomeLooks::systemOrange, this),
                               QStringLiteral("Needs setup"));
            break;
        case PermissionStatus::unavailable:
            badge_->showSymbol(QStringLiteral("gearshape.2.fill"),
                               WelcomeLooks::statusText(WelcomeLooks::systemOrange, this),
                               QStringLiteral("Not available"));
            break;
        }
    }

private:
    // The row's original words, kept because display overwrites the label. The name hides the base
    // class's label of the same name, which is reached through setDescription instead.
    QString description_;
    Badge* badge_;
};

class WelcomeView::ModelCard : public CardRow {
public:
    // The base is told not to own its layout, since this card stacks the header over an action
    // area. The header's layout is taken from trailing() and placed in the outer column below.
    ModelCard(WelcomeFlow& flow, QWidget* parent)
        : CardRow(QStringLiteral("arrow.down.circle.fill"), QStringLiteral("Transcription Model"), {}, 2,
                  parent, false) {
        badge_ = new Badge(this);
        trailing()->addWidget(badge_);
        // The header row sits over the action area.
        QHBoxLayout* row = trailing();
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(24, 22, 24, 24);
        outer->setSpacing(16);
        // The outer margin already gives 24 on the left, so the header adds just the tile and its
        // gap: the texts start at 24 + 48 + 18 = 90.
        row->setContentsMargins(48 + 18, 0, 0, 0);
        outer->addLayout(row);

        // Created before the pages, because bar() makes its labels children of this stack.
        actions_ = new QStackedWidget(this);
        actions_->setFixedHeight(48);
        pendingBar_ = bar(QStringLiteral("arrow.down.circle"), QStringLiteral("Download Pending"));
        readyBar_ = bar(QStringLiteral("checkmark.circle.fill"), QStringLiteral("Model Ready"));
        auto* progress = new QWidget(actions_);
        auto* progressColumn = new QVBoxLayout(progress);
        progressColumn->setContentsMargins(20, 4, 20, 4);
        progressColumn->setSpacing(6);
        progressBar_ = new QProgressBar(progress);
        progressBar_->setTextVisible(false);
        progressBar_->setFixedHeight(6);
        progressBar_->setAccessibleName(QStringLiteral("Download progress"));
        percent_ = label({}, 13, QFont::Medium, progress);
        percent_->setAlignment(Qt::AlignCenter);
        Theme::followTextColor(percent_, NamedColor::AppTextSecondary);
        progressColumn->addWidget(progressBar_);
        progressColumn->addWidget(percent_);
        failedPage_ = new QWidget(actions_);
        auto* failedColumn = new QVBoxLayout(failedPage_);
        failedColumn->setContentsMargins(0, 0, 0, 0);
        failedColumn->setSpacing(8);
        reason_ = label({}, 13, QFont::DemiBold, failedPage_);
        reason_->setWordWrap(true);
        // Plain text keeps a reason that contains angle brackets from being read as markup; the
        // label below, which shows a folder path, does the same.
        reason_->setTextFormat(Qt::PlainText);
        // The red differs between the schemes and setTextColor stores a fixed colour, so it is
        // worked out in a callback that can run again.
        Theme::follow(reason_, [this] {
            setTextColor(reason_, WelcomeLooks::statusText(WelcomeLooks::systemRed, reason_));
        });
        elsewhere_ = label({}, 13, QFont::Normal, failedPage_);
        elsewhere_->setWordWrap(true);
        elsewhere_->setTextFormat(Qt::PlainText);
        // Lets the user select and copy the folder and the file names.
        elsewhere_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        Theme::followTextColor(elsewhere_, NamedColor::AppTextSecondary);
        retry_ = new QPushButton(QStringLiteral("Retry Download"), failedPage_);
        retry_->setFixedHeight(40);
        retry_->setAccessibleName(retry_->text());
        retry_->setIcon(Icons::icon(QStringLiteral("arrow.clockwise.circle.fill"), Qt::white));
        retry_->setFont(Theme::systemFont(16, QFont::DemiBold));
        retry_->setCursor(Qt::PointingHandCursor);
        retry_->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; border-radius: 18px; "
                                             "background: %1; }")
                                  .arg(WelcomeLooks::retryFill.name()));
        failedColumn->addWidget(reason_);
        failedColumn->addWidget(elsewhere_);
        failedColumn->addWidget(retry_);
        // The retry calls the download step directly, whereas the main button goes through
        // handlePrimaryAction and does whatever the flow's state asks for.
        QObject::connect(retry_, &QPushButton::clicked, &flow, &WelcomeFlow::startDefaultModelDownload);
        actions_->addWidget(pendingBar_);
        actions_->addWidget(progress);
        actions_->addWidget(readyBar_);
        actions_->addWidget(failedPage_);
        progress_ = progress;
        outer->addWidget(actions_);
    }

    // Failed: why, what else works, and the retry here only while the main button offers something else.
    void display(ModelStatus status, std::optional<double> fraction, const WelcomeFlow& flow,
                 const QString& modelsFolder, bool retryBelow) {
        // The texts and the retry's visibility are settled before the height is taken below: the
        // page's size hint depends on both, and a hidden button takes no room in it.
        if (status == ModelStatus::failed) {
            setText(reason_, flow.failureReason());
            setText(elsewhere_,
                    QStringLiteral("Or place a model in %1 and it is found at once. Accepted names: %2.")
                        .arg(QDir::toNativeSeparators(modelsFolder),
                             flow.acceptedFileNames().join(QStringLiteral(", "))));
            retry_->setVisible(!retryBelow);
        }
        // A QStackedWidget is sized for its largest page, so the height is fixed by hand: 48 for
        // the one-line pages, and as much as the explanation needs after a failure.
        actions_->setFixedHeight(status == ModelStatus::failed ? failedPage_->sizeHint().height() : 48);
        switch (status) {
        case ModelStatus::pending:
            setIcon(QStringLiteral("arrow.down.circle.fill"));
            setDescription(QStringLiteral("Preparing download..."));
            badge_->showPending();
            actions_->setCurrentWidget(pendingBar_);
            break;
        case ModelStatus::downloading:
            setIcon(QStringLiteral("arrow.down.circle.fill"));
            setDescription(QStringLiteral("Downloading transcription model..."));
            badge_->showBusy();
            actions_->setCurrentWidget(progress_);
            break;
        case ModelStatus::completed:
            setIcon(QStringLiteral("checkmark.circle.fill"));
            setDescription(QStringLiteral("Ready for Whisper AI transcription"));
            badge_->showSymbol(QStringLiteral("checkmark.circle.fill"),
                               WelcomeLooks::statusText(WelcomeLooks::systemGreen, this),
                               QStringLiteral("Ready"));
            actions_->setCurrentWidget(readyBar_);
            break;
        case ModelStatus::failed:
            setIcon(QStringLiteral("exclamationmark.triangle.fill"));
            setDescription(QStringLiteral("Download failed"));
            badge_->showSymbol(QStringLiteral("xmark.octagon.fill"),
                               WelcomeLooks::statusText(WelcomeLooks::systemRed, this),
                               QStringLiteral("Failed"));
            actions_->setCurrentWidget(failedPage_);
            break;
        }
        // An unknown size gives a busy bar without a number.
        if (const auto percent = WelcomeFlow::percentage(fraction)) {
            // A thousand steps move the bar more finely than the whole percent beside it: a
            // fraction of 0.374 sets 374. The fraction is read only after percentage() has given a
            // number, so an unknown one never reaches the conversion.
            progressBar_->setRange(0, 1000);
            progressBar_->setValue(int(*fraction * 1000));
        } else {
            // Equal minimum and maximum are how a QProgressBar is told to show a busy animation
            // instead of a value.
            progressBar_->setRange(0, 0);
        }
        setText(percent_, percentageText(fraction));
        // An empty label is hidden so that the column does not keep a line for it.
        percent_->setVisible(!percent_->text().isEmpty());
        setLook(WelcomeLooks::modelLook(status, this));
    }

    QProgressBar* progressBar() const { return progressBar_; }

protected:
    // Centres the tile on the header's texts and not on the card. 24 and 22 are the outer margins
    // and 6 is the spacing between the texts: with a title 20 high and a description 36 high the
    // top is 22 + (62 - 48) / 2 = 29. Change these numbers together with the constructor's.
    QRectF tile() const override {
        return {24, 22 + (title_->height() + description_->height() + 6 - 48) / 2.0, 48, 48};
    }

private:
    QWidget* bar(const QString& icon, const QString& text) {
        auto* shown = new QLabel(actions_);
        shown->setAlignment(Qt::AlignCenter);
        shown->setText(text);
        shown->setAccessibleName(text);
        shown->setFont(Theme::systemFont(16, QFont::DemiBold));
        // The caption itself selects the green fill, so this string must stay equal to the one the
        // constructor passes for the ready bar.
        const bool ready = text == QLatin1String("Model Ready");
        shown->setStyleSheet(QStringLiteral("QLabel { color: white; border-radius: 18px; background: %1; }")
                                 .arg((ready ? WelcomeLooks::readyFill : WelcomeLooks::buttonFill).name()));
        Q_UNUSED(icon);
        return shown;
    }

    Badge* badge_;
    QStackedWidget* actions_;
    QWidget* pendingBar_;
    QWidget* readyBar_;
    QWidget* progress_;
    QProgressBar* progressBar_;
    QLabel* percent_;
    QWidget* failedPage_;
    QLabel* reason_;
    QLabel* elsewhere_;
    QPushButton* retry_;
};

// The wide button that names the next step: a blue gradient, dimmed while a request runs, faded while it
// cannot be pressed, with a spinner before the title while the step runs.
class WelcomeView::PrimaryButton : public QAbstractButton {
public:
    explicit PrimaryButton(QWidget* parent)
        : QAbstractButton(parent), spinner_(new AILoadingSpinner(22, 3, this)) {
        setFixedHeight(60);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setFont(Theme::systemFont(18, QFont::DemiBold));
        spinner_->hide();
    }
    // Loading dims the gradient, busy shows the spinner. They are separate because render sets
    // both during a request, but just busy during a download.
    void setLook(const WelcomeFlow::ButtonLook& look, bool loading, bool busy) {
        setText(look.title);
        setAccessibleName(look.title);
        icon_ = look.icon;
        loading_ = loading;
        // Visibility is set before the spinner is placed, since titleLeft reads it to decide
        // whether room is needed in front of the title.
        spinner_->setVisible(busy);
        placeSpinner();
        update();
    }
    bool showsSpinner() const { return spinner_->isVisible(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal scale = isDown() ? 0.985 : 1.0;
        // Moving the origin to the centre and back makes the pressed button shrink around its
        // middle: 600 wide becomes 591, with the same gap left and right.
        painter.translate(rect().center());
        painter.scale(scale, scale);
        painter.translate(-rect().center());
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
        QLinearGradient fill(rect().topLeft(), rect().bottomRight());
        // A button that cannot be pressed says so: the gradient and the title fade.
        const qreal strength = !isEnabled() ? 0.45 : loading_ ? 0.7 : 1.0;
        fill.setColorAt(0, WelcomeLooks::at(WelcomeLooks::buttonFill, strength));
        // While loading the far end is a little fainter still: 0.7 * 0.93 is about 0.65. Being
        // disabled outranks loading, so the base strength is then 0.45.
        fill.setColorAt(1, WelcomeLooks::at(WelcomeLooks::buttonFillEnd, strength * (loading_ ? 0.93 : 1.0)));
        painter.fillPath(shape, fill);
        painter.setPen(QPen(WelcomeLooks::at(Qt::white, 0.18), 1));
        painter.drawPath(shape);
        painter.setPen(WelcomeLooks::at(Qt::white, isEnabled() ? 1.0 : 0.7));
        // The spinner takes the icon's place, so no icon is drawn while it shows.
        const QPixmap icon = spinner_->isVisible() || icon_.isEmpty()
                                 ? QPixmap()
                                 : Icons::pixmap(icon_, QSize(22, 22), Qt::white, devicePixelRatioF());
        int x = titleLeft();
        if (!icon.isNull())
            painter.drawPixmap(x - (22 + 12), (height() - 22) / 2, icon);
        painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    void resizeEvent(QResizeEvent* event) override {
        QAbstractButton::resizeEvent(event);
        placeSpinner();
    }

private:
    // The title with what goes before it (an icon or the spinner, 22 wide and 12 apart) is centred.
    int titleLeft() const {
        const bool lead = spinner_->isVisible() || !icon_.isEmpty();
        const int leadWidth = lead ? 22 + 12 : 0;
        // Returns where the title itself starts, after any lead. With a width of 600, a title of
        // 100 and a lead of 34 this is 466 / 2 + 34 = 267, and the icon is drawn at 267 - 34 =
        // 233. Text and lead together span 233 to 367, which is centred.
        return (width() - QFontMetrics(font()).horizontalAdvance(text()) - leadWidth) / 2 + leadWidth;
    }
    // Must run after each change of the title, the spinner's visibility or the button's size, as
    // all three move titleLeft; setLook and resizeEvent call it for that reason.
    void placeSpinner() {
        const QSize size = spinner_->sizeHint();
        spinner_->move(titleLeft() - 12 - size.width(), (height() - size.height()) / 2);
    }

    QString icon_;
    bool loading_ = false;
    AILoadingSpinner* spinner_;
};

// The flow is created first, as a child of the view, because the model card and the connections
// below need it. The two callbacks and services are moved into it; the view keeps no copy.
WelcomeView::WelcomeView(WelcomeFlow::Services services, std::function<void()> onComplete, QWidget* parent)
    : QWidget(parent), flow_(new WelcomeFlow(std::move(services), std::move(onComplete), this)) {
    setAccessibleName(QStringLiteral("Welcome"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(48);
    // This stretch and the one after the columns share the free height, which centres the columns
    // above the button.
    root->addStretch();

    auto* columns = new QHBoxLayout;
    columns->setContentsMargins(80, 0, 80, 0);
    columns->setSpacing(30);

    left_ = new QWidget(this);
    auto* leftColumn = new QVBoxLayout(left_);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(28);
    auto* logo = new QLabel(left_);
    logo->setPixmap(Icons::applicationIcon().pixmap(QSize(120, 120), devicePixelRatioF()));
    logo->setFixedSize(120, 120);
    logo->setAccessibleName(QStringLiteral("Corvellan"));
    logo_ = logo;
    leftColumn->addWidget(logo);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    QLabel* title = label(QStringLiteral("Get Started"), 32, QFont::Bold, left_);
    Theme::followTextColor(title, NamedColor::AppTextPrimary);
    QLabel* subtitle =
        label(QStringLiteral("Enable private voice transcription in any app"), 18, QFont::Normal, left_);
    Theme::followTextColor(subtitle, NamedColor::AppTextSecondary);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    leftColumn->addLayout(titles);
    modelCard_ = new ModelCard(*flow_, left_);
    leftColumn->addWidget(modelCard_);
    leftColumn->addStretch();
    columns->addWidget(left_, 1, Qt::AlignTop);

    right_ = new QWidget(this);
    auto* rightColumn = new QVBoxLayout(right_);
    rightColumn->setContentsMargins(0, 10, 0, 0);
    rightColumn->setSpacing(24);
    QLabel* heading = label(QStringLiteral("Required Permissions"), 18, QFont::DemiBold, right_);
    Theme::followTextColor(heading, NamedColor::AppTextPrimary);
    rightColumn->addWidget(heading);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(14);
    microphone_ = new PermissionRow(QStringLiteral("mic.fill"), QStringLiteral("Microphone"),
                                    QStringLiteral("Captures your voice for transcription"), right_);
    accessibility_ =
        new PermissionRow(QStringLiteral("accessibility"), QStringLiteral("Accessibility"),
                          QStringLiteral("Enables automatic pasting of transcriptions into any app"), right_);
    auto* updates =
        new CardRow(QStringLiteral("sparkles"), QStringLiteral("Automatic Updates"), {}, 2, right_);
    updatesDescription_ = updates->description();
    updatesSwitch_ = new AccentSwitch(updates);
    updatesSwitch_->setAccessibleName(QStringLiteral("Automatic Updates"));
    updates->trailing()->addWidget(updatesSwitch_);
    // This carries the user's choice to the flow. The way back, from the flow to the switch, is in
    // render, which blocks signals so that the two do not feed each other.
    connect(updatesSwitch_, &AccentSwitch::toggled, flow_, &WelcomeFlow::handleAutoUpdatesChange);
    // The updates row is a local variable and not a member, so render cannot reach it and it
    // refreshes itself here. With the row as the context object the connection ends when the row
    // is destroyed.
    connect(flow_, &WelcomeFlow::changed, updates, [this, updates] {
        const bool on = flow_->autoUpdatesEnabled();
        updates->setLook(WelcomeLooks::switchLook(on, updates));
        updates->setDescription(flow_->autoUpdatesText());
    });
    rows->addWidget(microphone_);
    rows->addWidget(accessibility_);
    rows->addWidget(updates);
    rightColumn->addLayout(rows);
    rightColumn->addStretch();
    columns->addWidget(right_, 1, Qt::AlignTop);
    root->addLayout(columns);
    root->addStretch();

    primary_ = new PrimaryButton(this);
    connect(primary_, &QAbstractButton::clicked, flow_, &WelcomeFlow::handlePrimaryAction);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(72, 0, 72, 44);
    buttonRow->addWidget(primary_);
    root->addLayout(buttonRow);

    // The columns and the button fade in when the window opens.
    for (QWidget* faded : {left_, right_, static_cast<QWidget*>(primary_)}) {
        // Opacity 0 hides the widget but keeps its place in the layout, so nothing jumps when the
        // fade starts. The fade in render finds this effect through graphicsEffect().
        auto* effect = new QGraphicsOpacityEffect(faded);
        effect->setOpacity(0);
        faded->setGraphicsEffect(effect);
    }
    // One signal drives all updates: whichever part of the state has changed, everything is shown
    // anew.
    connect(flow_, &WelcomeFlow::changed, this, &WelcomeView::render);
    // The cards' looks are made for the scheme they are drawn in.
    Theme::follow(this, [this] { Q_EMIT flow_->changed(); });
}

// Empty when the session reports no reason, which leaves the row without a description in its
// unavailable state.
QString WelcomeView::waylandAccessibilityText() {
    return DisplaySession::deliveryUnavailableReason().value_or(QString());
}

// Gives "Downloading: 37%" for a percentage of 37, and an empty string when there is none, which
// the model card takes as the sign to hide the label.
QString WelcomeView::percentageText(std::optional<double> progress) {
    const auto percent = WelcomeFlow::percentage(progress);
    return percent ? QStringLiteral("Downloading: %1%").arg(*percent) : QString();
}

// Runs on each showing and not just the first, so one flow can get handleAppear several times in
// its life.
void WelcomeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    flow_->handleAppear();
    flow_->setShown(true);
}

void WelcomeView::hideEvent(QHideEvent* event) {
    flow_->setShown(false);
    QWidget::hideEvent(event);
}

void WelcomeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ThemedBackground::paint(painter, QRectF(rect()), BackgroundStyle::page, Theme::schemeOf(this));
}

// May run often, for example at each progress report, so it must be harmless to repeat: it sets
// widgets from the flow's state and starts nothing a second time.
void WelcomeView::render() {
    const WelcomeFlow& flow = *flow_;
    microphone_->display(flow.microphoneStatus());
    // Stays empty where the desktop is not asked, which makes the row show its own description.
    // After a refusal it holds the refusal; in all other states it explains the question the
    // desktop puts.
    const QString consent =
        !flow.desktopAsksConsent() ? QString()
        : flow.accessibilityStatus() == WelcomeFlow::PermissionStatus::denied
            ? flow.consentRefusal()
            : QStringLiteral("Your desktop asks you once whether Corvellan may type into other windows "
                             "(a keyboard only, no screen sharing) and which key starts dictation.");
    accessibility_->display(flow.accessibilityStatus(), consent);
    // Worked out once and used twice: the title tells the model card whether the main button
    // already offers the retry, and the button then shows the same look.
    const WelcomeFlow::ButtonLook look =
        WelcomeFlow::buttonLook(flow.buttonState(), flow.microphoneStatus(), flow.accessibilityStatus(),
                                flow.modelDownloadStatus(), flow.desktopAsksConsent());
    const bool failed = flow.modelDownloadStatus() == WelcomeFlow::ModelDownloadStatus::failed;
    modelCard_->display(flow.modelDownloadStatus(), flow.downloadProgress(), flow, flow.modelsFolder(),
                        look.title == QLatin1String("Retry Download"));
    // The explanation of a failure needs the logo's room.
    logo_->setVisible(!failed);
    if (updatesSwitch_->isChecked() != flow.autoUpdatesEnabled()) {
        // Without the blocker setChecked would emit toggled and send the flow a change that it has
        // just reported itself.
        const QSignalBlocker quiet(updatesSwitch_);
        updatesSwitch_->setChecked(flow.autoUpdatesEnabled());
    }
    primary_->setEnabled(flow.isPrimaryEnabled());
    primary_->setLook(look, flow.buttonState() == WelcomeFlow::ButtonState::requesting,
                      flow.buttonState() == WelcomeFlow::ButtonState::requesting ||
                          flow.modelDownloadStatus() == WelcomeFlow::ModelDownloadStatus::downloading);
    // Does nothing until the flow wants the widget shown, and nothing once its fade has been set
    // up or its effect is gone.
    const auto fade = [](QWidget* faded, bool shown, int delayMs, int durationMs) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(faded->graphicsEffect());
        if (!effect || !shown || faded->property("faded").toBool())
            return;
        // Marked when the fade is scheduled and not when it ends; otherwise a change during the
        // delay or the animation would start a second one.
        faded->setProperty("faded", true);
        auto* animation = new QPropertyAnimation(effect, "opacity", faded);
        animation->setDuration(durationMs);
        animation->setEasingCurve(QEasingCurve::OutQuad);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        // The effect goes once it is fully opaque: it costs a redraw pass for nothing.
        QObject::connect(animation, &QPropertyAnimation::finished, faded,
                         [faded] { faded->setGraphicsEffect(nullptr); });
        // The animation is the timer's context object, so if the widget goes during the delay, its
        // child animation goes too and the timer never fires on it.
        QTimer::singleShot(delayMs, animation,
                           [animation] { animation->start(QAbstractAnimation::DeleteWhenStopped); });
    };
    fade(left_, flow.isVisible(), 200, 800);
    fade(right_, flow.permissionsVisible(), 200, 800);
    // The button waits for the same condition as the right column but starts 400 ms later and runs
    // shorter: the column fades from 200 to 1000 ms, the button from 600 to 1200.
    fade(primary_, flow.permissionsVisible(), 600, 600);
}

QAbstractButton* WelcomeView::primaryButton() const {
    return primary_;
}
