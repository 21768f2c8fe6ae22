/*
 * Builds the form for adding or editing a tag and writes what the user enters straight into the
 * TagForm it was given. Typing changes the name there, and a picker opened from one of the two
 * choosers changes the symbol or the colour, after which the choosers are redrawn from the form.
 * Confirming sends the trimmed name with the form's symbol and colour through saved and then
 * accepts the dialog. The widgets must exist before the connections and the first refresh, since
 * the handlers use them without a null check.
 */
#include "tags/views/TagEditView.h"

#include "tags/Tag.h"
#include "ui/InputBox.h"
#include "ui/SchemeFollow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Writes the colour for a style sheet with its alpha, which QColor::name() leaves out by default:
// opaque red becomes "rgba(255, 0, 0, 1)".
QString rgba(const QColor& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF());
}

// The label above an input, 8 points away from it.
QVBoxLayout* labelled(const QString& text, QWidget* input, QWidget* parent) {
    // The layout has no parent yet; it gets one when the caller adds it to its own layout, so the
    // label needs its parent passed explicitly.
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    auto* label = new QLabel(text, parent);
    Theme::follow(label, [label] {
        TagSheetParts::setTextColor(label, Theme::themeTextColor(Theme::schemeOf(label)));
    });
    column->addWidget(label);
    column->addWidget(input);
    return column;
}

// A chooser: a borderless button on the form background showing a leading image and a chevron. It is
// named by the label above it.
QPushButton* chooser(const QString& name, QLabel** lead, QWidget* parent) {
    // The leading label is handed back through lead without an image; refreshChoosers fills it
    // once the form's values are known.
    auto* button = new QPushButton(parent);
    button->setAccessibleName(name);
    button->setAutoDefault(false);
    button->setFlat(true);
    button->setFixedHeight(40);
    button->setCursor(Qt::PointingHandCursor);
    auto* box = new InputBox(1, Theme::subtleBorderColor(), button);
    // The box covers the whole button, so it and the labels in it let the mouse through to the
    // button, which then reports the click.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* fill = new QHBoxLayout(button);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(box);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 0, 12, 0);
    *lead = new QLabel(box);
    auto* chevron = new QLabel(box);
    Theme::follow(chevron, [chevron] {
        chevron->setPixmap(
            TagSheetParts::symbol("chevron.down", 12, Theme::themeTextColor(Theme::schemeOf(chevron))));
    });
    row->addWidget(*lead);
    row->addStretch(1);
    row->addWidget(chevron);
    return button;
}

QPushButton* actionButton(const QString& text, std::function<QString()> style, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // Return in the name field must not press it.
    button->setAutoDefault(false);
    button->setDefault(false);
    // Expanding in width lets the two buttons of the action row share it.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Theme::followStyleSheet(button, std::move(style));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

TagEditView::TagEditView(TagForm& form, bool isNew, QWidget* parent)
    : TagSheet(isNew ? tr("Add Tag") : tr("Edit Tag"), QSize(400, 340), parent), form_(form) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(20);
    column->addLayout(header());

    // The field gets its text before textChanged is connected, so filling it does not write back
    // into the form.
    name_ = new QLineEdit(form_.name, this);
    name_->setPlaceholderText(tr("Tag name"));
    name_->setAccessibleName(tr("Name"));
    name_->setFrame(false);
    Theme::followStyleSheet(name_, [this] {
        return QStringLiteral("QLineEdit { padding: 12px; border-radius: 8px; background: %1; "
                              "border: 1px solid %2; color: %3; }")
            .arg(rgba(Theme::color(NamedColor::AppFormBackground, scheme())),
                 rgba(Theme::subtleBorderColor()), rgba(Theme::themeTextColor(scheme())));
    });
    column->addLayout(labelled(tr("Name"), name_, this));

    QLabel* iconLead = nullptr;
    QLabel* colorLead = nullptr;
    iconButton_ = chooser(tr("Icon"), &iconLead, this);
    colorButton_ = chooser(tr("Color"), &colorLead, this);
    auto* choosers = new QHBoxLayout;
    choosers->setSpacing(16);
    choosers->addLayout(labelled(tr("Icon"), iconButton_, this), 1);
    choosers->addLayout(labelled(tr("Color"), colorButton_, this), 1);
    column->addLayout(choosers);
    // Both images carry the same object name; refreshChoosers searches inside one button at a
    // time, so the two do not clash.
    iconLead->setObjectName("lead");
    colorLead->setObjectName("lead");

    // Captured by value below, because the style functions are kept after the constructor has
    // returned.
    const QString shape = QStringLiteral("padding: 12px 0; border-radius: 6px; border: none;");
    cancel_ = actionButton(
        tr("Cancel"),
        [this, shape] {
            return QStringLiteral("QPushButton { %1 color: %2; background: rgba(255, 255, 255, 0.2); }")
                .arg(shape, rgba(Theme::themeTextColor(scheme())));
        },
        this);
    confirm_ = actionButton(
        isNew ? tr("Add") : tr("Save"),
        [this, shape] {
            const QColor accent = Theme::color(NamedColor::AppAccentColor, scheme());
            QColor dimmed = accent;
            dimmed.setAlphaF(0.4f);
            return QStringLiteral("QPushButton { %1 color: white; font-weight: 500; background: %2; }"
                                  "QPushButton:disabled { background: %3; }")
                .arg(shape, rgba(accent), rgba(dimmed));
        },
        this);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    actions->addWidget(cancel_);
    actions->addWidget(confirm_);
    column->addStretch(1);
    column->addLayout(actions);

    // Any change of the field, typed or set by assistive technology, goes into the form.
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& typed) {
        // The form keeps the text as typed, while the button judges it trimmed: " Work " stays in
        // the form with its spaces, and three spaces alone disable the button.
        form_.name = typed;
        confirm_->setEnabled(!trimmedName(typed).isEmpty());
    });
    connect(name_, &QLineEdit::returnPressed, name_, &QWidget::clearFocus);
    // A new picker is made for each click, so it marks the symbol the form holds at that moment.
    connect(iconButton_, &QPushButton::clicked, this,
            [this] { showPicker(new IconPickerView(form_.icon, this), &TagForm::icon); });
    connect(colorButton_, &QPushButton::clicked, this,
            [this] { showPicker(new ColorPickerView(form_.color, this), &TagForm::color); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &TagEditView::confirm);
    // No textChanged was seen for the initial text, so the button's first state is set by hand:
    // disabled for an empty name, enabled for "Work".
    confirm_->setEnabled(!trimmedName(form_.name).isEmpty());
    Theme::follow(this, [this] { refreshChoosers(); });
    name_->setFocus();
}

QColor TagEditView::colorForKey(const QString& key, ColorScheme scheme) {
    // A temporary tag holding just the key does the lookup, so the preview follows the same rule
    // as a real tag's symbol.
    return Tag{.color = key}.symbolColor(scheme);
}

void TagEditView::confirm() {
    const QString name = trimmedName(form_.name);
    if (name.isEmpty())
        return;
    // The symbol and colour are passed as references into the form. A directly connected receiver
    // that resets the form changes them too, so it must copy them first. The signal precedes
    // accept(), so receivers run before the dialog's finished signal.
    Q_EMIT saved(name, form_.icon, form_.color);
    accept();
}

// The member pointer names the form field that receives the pick, so one handler serves both
// choosers: with &TagForm::icon a pick of "star" sets form_.icon. The connection is made before
// open(), which returns without waiting for the user.
void TagEditView::showPicker(TagPicker* picker, QString TagForm::*field) {
    picker_ = picker;
    connect(picker, &TagPicker::picked, this, [this, field](const QString& value) {
        form_.*field = value;
        refreshChoosers();
    });
    picker->open();
}

void TagEditView::refreshChoosers() {
    // The symbol is drawn in the chosen colour as well, so a new colour changes both images.
    const QColor color = colorForKey(form_.color, scheme());
    iconButton_->findChild<QLabel*>("lead")->setPixmap(TagSheetParts::symbol(form_.icon, 16, color));
    colorButton_->findChild<QLabel*>("lead")->setPixmap(TagSheetParts::circle(14, color));
}
