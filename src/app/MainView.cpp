/*
 * Builds a fixed-width column of two sections, the transcript above the settings, and keeps it in
 * step with the dictation state and the colour scheme. The constructor builds both sections once;
 * after that showState only shows or hides the transcript section and replaces its text. Label and
 * icon colours are set by closures given to themed, which runs them at once and again from
 * changeEvent when the palette changes. Clicks leave through the services passed in, the desktop's
 * settings, the permission dialogs or the installed main window handler.
 */
#include "app/MainView.h"

#include "app/DictationCoordinator.h"
#include "app/OpenMainWindowHandler.h"
#include "app/PermissionsDialog.h"
#include "capture/PermissionService.h"
#include "capture/ShortcutRecorderView.h"
#include "modes/ModeOverrideView.h"
#include "platform/DesktopSettings.h"
#include "platform/Icons.h"
#include "platform/Pasteboard.h"
#include "ui/FormText.h"
#include "ui/ThemedBackground.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Sets the font only. Callers wrap the result in tint, so that the colour follows the scheme.
QLabel* headline(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Fonts::shared().headlineFont);
    return label;
}

// The transcript's card: the card background, rounded.
class TranscriptCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Reads the scheme on each paint, so a repaint is enough to follow a switch and the card needs
    // no closure in themed_.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        ThemedBackground::paint(painter, QRectF(rect()), BackgroundStyle::card, Theme::schemeOf(this), 8);
    }
};

// The accent "Open Corvellan" button.
class OpenButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // Draws the whole button without calling the base class, so the style's own frame and label do
    // not appear. The accent colour is looked up on each paint, while the text stays white in both
    // schemes.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, Theme::color(NamedColor::AppAccentColor, this));
        painter.setPen(Qt::white);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

// The references inside services are kept for the clicks and recorders, so what they refer to must
// outlive the view.
MainView::MainView(Services services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
    // The panel's width is fixed; a transcript above the settings makes it taller instead of squeezing the
    // rows under it until their text is cut.
    setFixedWidth(panelSize.width());
    setMinimumHeight(panelSize.height());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(20);
    // This stretch and the one after the settings share the spare height, which keeps the sections
    // centred when the panel is taller than they are.
    column->addStretch(1);
    transcriptSection_ = buildTranscriptSection();
    column->addWidget(transcriptSection_);
    column->addWidget(buildSettingsSection());
    column->addStretch(1);
    // Needs the transcript section and its label, so it comes after both are built. It starts the
    // view with the transcript hidden.
    showState(AppState::idle());
}

// The first string is shown in the row, the second is handed to that row's ShortcutRecorderView.
// The settings section lays the rows out in this order.
QList<std::pair<QString, QString>> MainView::smartkeyRows() {
    return {
        {QStringLiteral("Recording Smartkey  "), QStringLiteral("holdToRecord")},
        {QStringLiteral("Tolva Edit Smartkey  "), QStringLiteral("triggerTolvaEdit")},
        {QStringLiteral("Tolva Assistant Smartkey  "), QStringLiteral("triggerTolvaAssistant")},
        {QStringLiteral("Tolva Perplexity Smartkey  "), QStringLiteral("triggerTolvaPerplexity")},
        {QStringLiteral("Secondary Language Smartkey  "), QStringLiteral("holdToRecordSecondaryLanguage")},
    };
}

// Drops the old coordinator's connections first, so its later changes cannot overwrite the new
// one's state, and setting the same coordinator twice still leaves one connection. The signal only
// reports later changes, so the current state is shown by hand.
void MainView::setCoordinator(DictationCoordinator* coordinator) {
    if (coordinator_)
        disconnect(coordinator_, nullptr, this, nullptr);
    coordinator_ = coordinator;
    if (coordinator_) {
        connect(coordinator_, &DictationCoordinator::appStateChanged, this, &MainView::showState);
        showState(coordinator_->appState());
    } else {
        showState(AppState::idle());
    }
}

// Sets copy_, transcriptScroll_ and transcript_, which showState and the copy button rely on.
// Visibility is left to showState.
QWidget* MainView::buildTranscriptSection() {
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(tint(headline(QStringLiteral("Transcription"), section), NamedColor::AppTextPrimary));
    header->addStretch(1);
    copy_ = new QPushButton(QStringLiteral("Copy"), section);
    copy_->setFlat(true);
    copy_->setFont(Fonts::shared().captionFont);
    // The icon is made in one colour, so it has to be made again for each scheme. The closure runs
    // inside this call and reads copy_, which must therefore be assigned before it.
    themed([this] {
        copy_->setIcon(
            Icons::icon(QStringLiteral("doc.on.doc"), Theme::color(NamedColor::AppTextPrimary, this)));
    });
    copy_->setCursor(Qt::PointingHandCursor);
    connect(copy_, &QPushButton::clicked, this, &MainView::copyTranscript);
    header->addWidget(copy_);
    column->addLayout(header);

    transcriptScroll_ = new QScrollArea(section);
    transcriptScroll_->setFrameShape(QFrame::NoFrame);
    // Lets the card follow the width of the scroll area, so the label wraps its text to it and no
    // horizontal scroll bar is needed.
    transcriptScroll_->setWidgetResizable(true);
    // A longer transcript scrolls inside this height instead of stretching the panel without
    // limit.
    transcriptScroll_->setMaximumHeight(200);
    transcriptScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    transcriptScroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* card = new TranscriptCard(transcriptScroll_);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(12, 12, 12, 12);
    transcript_ = new QLabel(card);
    // Without this QLabel guesses the format, and a transcript containing something like "<b>"
    // could be drawn as markup instead of being shown as spoken.
    transcript_->setTextFormat(Qt::PlainText);
    transcript_->setWordWrap(true);
    transcript_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    transcript_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tint(transcript_, NamedColor::AppTextPrimary);
    cardLayout->addWidget(transcript_);
    transcriptScroll_->setWidget(card);
    column->addWidget(transcriptScroll_);
    return section;
}

// Builds a button whose face is a layout of three labels instead of its own text and icon. That is
// why the accessible name and the minimum height are set by hand. The button starts as a child of
// the view; adding it to the section's layout moves it under the section.
QPushButton* MainView::permissionRow(const QString& symbol, const QString& text) {
    auto* button = new QPushButton(this);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(0, 4, 0, 4);
    auto* icon = new QLabel(button);
    auto* label = new QLabel(text, button);
    label->setFont(Fonts::shared().captionFont);
    auto* chevron = new QLabel(button);
    // The pixmaps hold their colour and pixel density, so both are drawn again on each run. The
    // symbol is captured by value because the closure outlives this call.
    themed([this, icon, label, chevron, symbol] {
        const QColor color = Theme::color(NamedColor::AppTextPrimary, this);
        icon->setPixmap(Icons::pixmap(symbol, QSize(14, 14), color, devicePixelRatioF()));
        FormText::setTextColor(label, color);
        chevron->setPixmap(
            Icons::pixmap(QStringLiteral("chevron.right"), QSize(10, 10), color, devicePixelRatioF()));
    });
    // The labels lie over the button; letting mouse events through makes a click on any of them
    // reach it.
    for (QLabel* part : {icon, label, chevron})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    row->addWidget(label);
    row->addStretch(1);
    row->addWidget(chevron);
    button->setAccessibleName(text);
    // The 14 high icon and the margins of 4 above and below it need 22, which fits in 24.
    button->setMinimumHeight(24);
    return button;
}

// Builds the rows from top to bottom in the order they appear and sets microphone_, accessibility_
// and open_ on the way.
QWidget* MainView::buildSettingsSection() {
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(
        tint(headline(QStringLiteral("Keyboard Shortcut"), section), NamedColor::AppTextPrimary));
    auto* note = new QLabel(QStringLiteral("Only unused OS shortcuts are available"), section);
    note->setFont(Theme::systemFont(11));
    note->setContentsMargins(0, 4, 0, 0);
    tint(note, NamedColor::AppTextSecondary);
    column->addWidget(note);
    for (const auto& [text, name] : smartkeyRows()) {
        auto* row = new QHBoxLayout;
        // The label's two trailing blanks are the gap before the field: at the panel's fixed width the
        // longest label and a field showing its whole hint only just fit side by side.
        row->setSpacing(0);
        auto* label = new QLabel(text, section);
        label->setFont(Fonts::shared().captionFont);
        tint(label, NamedColor::AppTextPrimary);
        // The label keeps its whole text (its blanks may narrow); the recorder takes what is left.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text.trimmed()) + 4);
        row->addWidget(label);
        row->addStretch(1);
        auto* recorder = new ShortcutRecorderView(services_.hotkeys, name, section);
        // In the labels' smaller font, at most 120 wide, and never narrower than the field's own hint.
        recorder->editor()->setFont(Fonts::shared().captionFont);
        // A minimum width of 140 raises the limit to 140, while one of 90 leaves it at 120, so the
        // maximum never falls below the minimum.
        recorder->editor()->setMaximumWidth(std::max(120, recorder->editor()->minimumWidth()));
        row->addWidget(recorder, 1);
        column->addLayout(row);
    }
    // Without a mode selection the heading is left out together with the picker, so no empty block
    // remains.
    if (services_.modeSelection) {
        auto* heading = tint(headline(QStringLiteral("Mode Override"), section), NamedColor::AppTextPrimary);
        heading->setContentsMargins(0, 8, 0, 0);
        column->addWidget(heading);
        column->addWidget(new ModeOverrideView(*services_.modeSelection, section));
    }
    auto* permissions = tint(headline(QStringLiteral("Permissions"), section), NamedColor::AppTextPrimary);
    permissions->setContentsMargins(0, 8, 0, 0);
    column->addWidget(permissions);
    microphone_ = permissionRow(QStringLiteral("mic.fill"), QStringLiteral("Microphone Permissions"));
    // The dialog is the way out when the settings could not be opened. window() is asked at the
    // click, so the dialog belongs to whichever window holds the view at that moment.
    connect(microphone_, &QPushButton::clicked, this, [this] {
        if (!DesktopSettings::open(DesktopSettings::Pane::microphone))
            PermissionsDialog::showMicrophoneTool(window());
    });
    column->addWidget(microphone_);
    accessibility_ =
        permissionRow(QStringLiteral("accessibility"), QStringLiteral("Accessibility Permissions"));
    connect(accessibility_, &QPushButton::clicked, this, [this] {
        // Live answers: a microphone plugged in a moment ago counts.
        PermissionService* permissions = services_.permissions;
        // With no service the && stops before the call and both answers are false.
        PermissionsDialog::showChecks(window(), permissions && permissions->refreshMicrophonePermission(),
                                      permissions && permissions->refreshAccessibilityPermission());
    });
    column->addWidget(accessibility_);
    auto* divider = new QFrame(section);
    divider->setFrameShape(QFrame::HLine);
    divider->setContentsMargins(0, 8, 0, 0);
    column->addSpacing(8);
    column->addWidget(divider);
    open_ = new OpenButton(QStringLiteral("Open Corvellan"), section);
    open_->setFont(Theme::systemFont(13, QFont::Medium));
    open_->setMinimumHeight(32);
    open_->setCursor(Qt::PointingHandCursor);
    connect(open_, &QPushButton::clicked, this, &MainView::openMainWindow);
    column->addSpacing(4);
    column->addWidget(open_);
    return section;
}

// Returns the label so that it can be tinted and added to a layout in one expression. Tinting a
// label again leaves both closures registered; they run in order, so the later colour wins.
QLabel* MainView::tint(QLabel* label, NamedColor color) {
    themed([this, label, color] { FormText::setTextColor(label, Theme::color(color, this)); });
    return label;
}

// Runs the closure at once, so whatever it touches must already exist, then keeps it for later
// scheme changes. Entries are not removed, so the widgets a closure captures must live as long as
// the view can receive palette events.
void MainView::themed(std::function<void()> apply) {
    apply();
    themed_.append(std::move(apply));
}

// The colours follow the scheme: a switch of the scheme changes the application's palette.
void MainView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    const bool paletteChanged =
        event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange;
    // The flag stops recursion: if a closure itself causes a palette change on this view, the
    // nested event goes to the base class only and does not run the closures again.
    if (paletteChanged && !applyingTheme_) {
        applyingTheme_ = true;
        for (const auto& apply : std::as_const(themed_))
            apply();
        applyingTheme_ = false;
        // The panel's backing has no closure; it reads the scheme in paintEvent and needs a
        // repaint.
        update();
    }
}

// Called directly and by the coordinator's signal. In any state but success the text is cleared as
// well as hidden, so an earlier transcript does not stay in the label.
void MainView::showState(const AppState& state) {
    const bool success = state.kind() == AppState::Kind::success;
    transcriptSection_->setVisible(success);
    transcript_->setText(success ? state.text() : QString());
}

// Takes the text from the coordinator's present state, not from the label. Both checks come before
// the pasteboard is cleared, so a call without a transcript leaves its content alone.
void MainView::copyTranscript() {
    if (!coordinator_)
        return;
    const AppState state = coordinator_->appState();
    if (state.kind() != AppState::Kind::success)
        return;
    services_.pasteboard.clear();
    services_.pasteboard.setText(state.text());
}

// The installed handler wins over the service's callback, and only one of them runs. The handler
// is looked up on each click, so one installed after the view was built is still used. With
// neither, the click does nothing.
void MainView::openMainWindow() {
    if (const auto& handler = openMainWindowHandler()) {
        handler();
        return;
    }
    if (services_.showMainWindow)
        services_.showMainWindow();
}

void MainView::paintEvent(QPaintEvent*) {
    // The translucent backing of the whole panel.
    QPainter painter(this);
    painter.fillRect(rect(), ContentVisualEffectView::tint(ContentVisualEffectView::Material::hudWindow,
                                                           Theme::schemeOf(this)));
}
