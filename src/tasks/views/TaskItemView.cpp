/*
 * Builds one row from left to right in the constructor, working from its own copy of the task, and
 * later changes just its look: the copied mark and the fading highlight. Clicks leave through the
 * callbacks, the notification center or the pasteboard. The stored task is never reassigned, so
 * showing a changed one takes a new row. The static helpers work out the toggled task, the copy
 * text and the tag from their arguments, without a widget.
 */
#include "tasks/views/TaskItemView.h"

#include "core/Notifications.h"
#include "core/RawValue.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "tags/views/TagSheet.h"
#include "ui/ElidedLabel.h"
#include "ui/SchemeFollow.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// A done task gets a ring with a checkmark and returns before the number is worked out; every
// other status shares the filled disc. The index counts from 0, so 4 is drawn as "5", and a
// missing index as "-".
QPixmap statusCircle(const TaskItem& task, std::optional<int> index, const QColor& accent) {
    QPixmap pixmap(30, 30);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(0.8);
    if (task.status == TaskStatus::done) {
        painter.setPen(QPen(accent, 2));
        // The pen is 2 wide and centred on the outline, so an inset of 1 puts the ring's outer
        // edge exactly on the pixmap's border instead of clipping it.
        painter.drawEllipse(QRectF(1, 1, 28, 28));
        // 8 + 14 + 8 = 30 centres the checkmark.
        painter.drawPixmap(8, 8, TagSheetParts::symbol("checkmark", 14, accent));
        return pixmap;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    painter.drawEllipse(QRectF(0, 0, 30, 30));
    // The painter keeps the 0.8 set for the disc, so the number needs full opacity again to come
    // out solid white.
    painter.setOpacity(1.0);
    painter.setPen(Qt::white);
    const QString number = index ? QString::number(*index + 1) : QStringLiteral("-");
    // A number that fits into 26 of the 30 pixels keeps size 11. The smallest font the loop sets
    // is 6, since it stops at 5.
    QFont font = Theme::systemFont(11, QFont::Medium);
    // Shrinks a wide number down to half its size before it would be cut off.
    for (int size = 11; size > 5 && QFontMetrics(font).horizontalAdvance(number) > 26; --size)
        font = Theme::systemFont(size, QFont::Medium);
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, 30, 30), Qt::AlignCenter, number);
    return pixmap;
}

} // namespace

// The pasteboard is kept by reference and must outlive the row. The index feeds both the circle's
// number and the command badge, and without one the badge is left out.
TaskItemView::TaskItemView(const TaskItem& task, std::optional<int> fullListIndex, const Tag& displayTag,
                           Callbacks callbacks, Pasteboard& pasteboard, Clock& clock, QWidget* parent)
    : QWidget(parent), task_(task), callbacks_(std::move(callbacks)), pasteboard_(pasteboard) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(task.title);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 12, 12, 12);
    row->setSpacing(8);

    auto* handle = new QLabel(this);
    handle->setFixedWidth(35);
    handle->setAlignment(Qt::AlignCenter);
    Theme::followSymbol(handle, "line.3.horizontal", {18, 18}, NamedColor::AppTextSecondary);
    row->addWidget(handle);

    status_ = new QToolButton(this);
    status_->setAutoRaise(true);
    status_->setFixedSize(30, 30);
    status_->setIconSize(QSize(30, 30));

    status_->setAccessibleName(task.status == TaskStatus::done ? tr("Mark as to do") : tr("Mark as done"));
    // The row does not turn its own icon: task_ keeps the old status, so two clicks on the same
    // to-do row both hand over a done copy.
    connect(status_, &QToolButton::clicked, this, [this] {
        if (callbacks_.onStatusChange)
            callbacks_.onStatusChange(toggledCompletion(task_, QDateTime::currentDateTime()));
    });
    row->addWidget(status_);

    auto* tagIcon = new QLabel(this);
    tagIcon->setFixedSize(22, 22);
    // The tag is captured by value because the closure may run after the constructor's reference
    // parameter is gone.
    Theme::follow(tagIcon, [tagIcon, displayTag] {
        tagIcon->setPixmap(
            TagSheetParts::symbol(displayTag.icon, 22, displayTag.symbolColor(Theme::schemeOf(tagIcon))));
    });
    tagIcon->setAccessibleName(displayTag.name);
    tagIcon->setContentsMargins(0, 0, 0, 0);
    row->addSpacing(4);
    row->addWidget(tagIcon);
    row->addSpacing(4);

    // The title block is the row's edit control, named by the title for assistive technology.
    auto* textButton = new QPushButton(this);
    textButton->setFlat(true);
    textButton->setAccessibleName(task.title);
    textButton->setStyleSheet("QPushButton { border: none; background: transparent; text-align: left; }");
    connect(textButton, &QPushButton::clicked, this, [this] {
        if (callbacks_.onEdit)
            callbacks_.onEdit();
    });
    textBlock_ = textButton;
    auto* text = new QVBoxLayout(textBlock_);
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(2);
    // Each a line of the row: what does not fit ends in "…" instead of being cut through a word.
    auto* title = new ElidedLabel(task.title, 1, textBlock_);
    title->setFont(Theme::systemFont(14, QFont::Medium));
    Theme::followTextColor(title, NamedColor::AppTextPrimary);
    // The labels lie on top of the button and would take the click themselves; this lets it
    // through to the edit action.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->addWidget(title);
    if (!task.description.isEmpty()) {
        auto* description = new ElidedLabel(task.description.section('\n', 0, 0), 1, textBlock_);
        description->setFont(Theme::systemFont(12));
        Theme::followTextColor(description, NamedColor::AppTextSecondary);
        description->setAttribute(Qt::WA_TransparentForMouseEvents);
        text->addWidget(description);
    }
    // The width hint is ignored and the stretch gives the block whatever is left, so a long title
    // cannot push the buttons out of the row.
    textBlock_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A push button sizes itself by its own text and icon, which are empty here, not by the labels
    // laid out in it. The minimum keeps room for one line or two.
    textBlock_->setMinimumHeight(task.description.isEmpty() ? 24 : 40);
    row->addWidget(textBlock_, 1);

    if (fullListIndex) {
        auto* badge = new QLabel(this);
        badge->setTextFormat(Qt::PlainText);
        // Counts from 1 like the circle: index 2 reads "tolva insert task 3".
        badge->setText(QStringLiteral("tolva insert task %1").arg(*fullListIndex + 1));
        badge->setFont(Theme::systemFont(11));
        Theme::follow(badge, [badge] {
            const QColor accent = Theme::color(NamedColor::AppAccentColor, badge);
            QColor fill = accent;
            // The faint fill depends on the HexArgb names below; the plain colour name drops the
            // alpha and would give a solid badge.
            fill.setAlphaF(0.1f);
            badge->setStyleSheet(
                QStringLiteral("QLabel { color: %1; background: %2; border-radius: 4px; padding: 4px 8px; }")
                    .arg(Theme::accentText(Theme::schemeOf(badge)).name(QColor::HexArgb),
                         fill.name(QColor::HexArgb)));
        });
        row->addWidget(badge);
    }

    copy_ = TagSheetParts::symbolButton("doc.on.doc", 15, NamedColor::AppTextPrimary,
                                        tr("Copy title and description"), this);
    bookmark_ = TagSheetParts::symbolButton(
        task.isBookmarked ? "bookmark.fill" : "bookmark", 17, NamedColor::AppTextPrimary,
        task.isBookmarked ? tr("Remove bookmark") : tr("Add bookmark"), this);
    delete_ = TagSheetParts::symbolButton("trash", 17, NamedColor::AppTextPrimary, tr("Delete task"), this);
    // Number and checkmark are part of the pixmap, so another accent colour means drawing the
    // whole circle again.
    Theme::follow(status_, [this, fullListIndex] {
        status_->setIcon(
            QIcon(statusCircle(task_, fullListIndex, Theme::color(NamedColor::AppAccentText, status_))));
    });
    for (QToolButton* button : {copy_, bookmark_, delete_}) {
        button->setFixedSize(32, 32);
        row->addWidget(button);
    }
    connect(copy_, &QToolButton::clicked, this, &TaskItemView::copyTask);
    connect(bookmark_, &QToolButton::clicked, this, [this] {
        if (callbacks_.onToggleBookmark)
            callbacks_.onToggleBookmark();
    });
    connect(delete_, &QToolButton::clicked, this, [this] {
        // The notification carries just the id, as text without braces; the task itself is not
        // sent along.
        NotificationCenter::shared().post(
            Notifications::showTaskDeleteSheet, nullptr,
            {{NotificationKeys::taskId, task_.id.toString(QUuid::WithoutBraces)}});
    });
    copiedReset_ = clock.makeTimer([this] { showCopied(false); });
}

// Defined here because the header only forward-declares ClockTimer, and unique_ptr needs the full
// type to delete it.
TaskItemView::~TaskItemView() = default;

TaskItem TaskItemView::toggledCompletion(const TaskItem& task, const QDateTime& now) {
    TaskItem changed = task;
    changed.status = task.status == TaskStatus::done ? TaskStatus::todo : TaskStatus::done;
    changed.updatedAt = now;
    return changed;
}

// The colon and line break stay when the description is empty: "Call" gives "Call:" and an empty
// line.
QString TaskItemView::copyText(const TaskItem& task) {
    return task.title + ":\n" + task.description;
}

Tag TaskItemView::displayTag(const QList<Tag>& linked, const QList<Tag>& stored, const QDateTime& now) {
    if (!linked.isEmpty())
        return linked.first();
    for (const Tag& tag : stored) {
        if (tag.name == QLatin1String("General"))
            return tag;
    }
    for (const Tag& tag : Tag::defaultTags(now)) {
        if (tag.name == QLatin1String("General"))
            return tag;
    }
    // Reached when no default tag is called "General" either, so a row has a tag to draw in every
    // case. The id is new on each call and matches no stored tag.
    return Tag{.id = QUuid::createUuid(),
               .name = "General",
               .icon = "square.grid.2x2",
               .color = "gray",
               .createdAt = now,
               .updatedAt = now};
}

// Clicks at 0 ms and 900 ms both fill the pasteboard, but the mark goes at 1000 ms, 100 ms after
// the second.
void TaskItemView::copyTask() {
    pasteboard_.clear();
    pasteboard_.setText(copyText(task_));
    showCopied(true);
    // Not restarted by a second copy: the mark goes one second after the first.
    if (!copiedReset_->isActive())
        copiedReset_->start(copiedMs);
}

void TaskItemView::showCopied(bool copied) {
    const QColor color = Theme::color(copied ? NamedColor::AppAccentText : NamedColor::AppTextPrimary, this);
    copy_->setIcon(QIcon(TagSheetParts::symbol(copied ? "checkmark.circle.fill" : "doc.on.doc", 15, color)));
    copy_->setToolTip(copied ? tr("Copied!") : tr("Copy title and description"));
}

// False is ignored, and a fade under way runs out by itself. The animation lowers highlight_ from
// 1 to 0 within a second, and each step asks for a repaint that reads it.
void TaskItemView::setHighlighted(bool highlighted) {
    if (!highlighted)
        return;
    auto* fade = new QVariantAnimation(this);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setDuration(1000);
    connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        highlight_ = value.toReal();
        update();
    });
    // The animation deletes itself at the end; otherwise each call would leave one more child on
    // the row.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void TaskItemView::paintEvent(QPaintEvent*) {
    if (highlight_ <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Theme::color(NamedColor::AppAccentColor, this);
    // Halfway through the fade highlight_ is 0.5, which gives an alpha of 0.125.
    fill.setAlphaF(float(0.25 * highlight_));
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, fill);
}
