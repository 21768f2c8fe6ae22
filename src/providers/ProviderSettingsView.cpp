/*
 * Runs a two-level stack: a scrolling list of providers at the bottom and at most one provider
 * page above it. Rows are drawn from two sources, the cached statuses_ and the preferred provider
 * kept in the settings, which rebuildRows merges. Choosing a provider only writes the setting; its
 * valueChanged signal then brings the rows up to date. Statuses are read afresh when the page is
 * shown and when a provider page is closed. The constructor has to fill sectionOf_ before the
 * first rebuildRows, because that map decides which rows exist.
 */
#include "providers/ProviderSettingsView.h"

#include "platform/UserDefaults.h"
#include "providers/ProviderDetailView.h"
#include "providers/ProviderRow.h"
#include "providers/ProviderWidgets.h"
#include "ui/PageTitle.h"
#include "ui/SchemeFollow.h"
#include "ui/ThemedBackground.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

using namespace ProviderWidgets;

} // namespace

// The order here is the order of the rows in the section. Membership also makes rebuildRows give a
// row the active selector and a working onSetActive.
const QList<ProviderType>& ProviderSettingsView::llmProviders() {
    static const QList<ProviderType> list{ProviderType::openAI, ProviderType::openRouter,
                                          ProviderType::custom};
    return list;
}

const QList<ProviderType>& ProviderSettingsView::searchProviders() {
    static const QList<ProviderType> list{ProviderType::perplexity};
    return list;
}

const QList<ProviderType>& ProviderSettingsView::voiceProviders() {
    static const QList<ProviderType> list{ProviderType::groq, ProviderType::deepgram};
    return list;
}

ProviderSettingsView::ProviderSettingsView(ProviderServices services, QWidget* parent)
    : QStackedWidget(parent), services_(std::move(services)) {
    list_ = new QWidget(this);
    QWidget* body = scrollBody(list_);
    auto* column = new QVBoxLayout(body);
    column->setSpacing(24);
    column->setContentsMargins(20, PageTitle::top, 20, 20);

    // Header.
    auto* header = new QVBoxLayout;
    header->setSpacing(8);
    header->addWidget(new PageTitle(QStringLiteral("globe"), QStringLiteral("Providers"), body));
    QLabel* intro =
        label(QStringLiteral("Connect your favorite cloud AI providers to unlock powerful transcription "
                             "and reasoning capabilities."),
              Fonts::shared().bodyFont, NamedColor::AppTextSecondary, body);
    intro->setContentsMargins(10, 10, 0, 0);
    header->addWidget(intro);
    auto* lockRow = new QHBoxLayout;
    lockRow->setContentsMargins(10, 4, 0, 0);
    lockRow->addWidget(symbol(QStringLiteral("lock.shield"), 12, NamedColor::AppAccentText, body), 0,
                       Qt::AlignTop);
    lockRow->addWidget(
        label(QStringLiteral("API Keys are stored securely in your desktop's keyring. You may be prompted by "
                             "your desktop to allow access."),
              Fonts::shared().captionFont, NamedColor::AppTextSecondary, body),
        1);
    header->addLayout(lockRow);
    column->addLayout(header);

    // Sections by role.
    struct Section {
        const char* title;
        const char* subtitle;
        // A reference is enough because the lists are function-local statics, which outlive the
        // page.
        const QList<ProviderType>& list;
    };
    const Section sections[] = {
        {"Tolva Edit & AI Provider", "Pick one to power Tolva Edit and AI commands.", llmProviders()},
        {"Tolva Perplexity",
         "Required for the \u201ctolva perplexity\u201d voice command (web-grounded search).",
         searchProviders()},
        {"Transcription Cloud Providers", "Optional cloud services for speech-to-text.", voiceProviders()},
    };
    for (const Section& section : sections) {
        auto* block = new QVBoxLayout;
        block->setSpacing(12);
        auto* titles = new QVBoxLayout;
        titles->setSpacing(4);
        titles->setContentsMargins(4, 0, 0, 0);
        // Decoded as UTF-8 because one subtitle contains curly quotes, which Latin-1 cannot
        // represent.
        titles->addWidget(label(QString::fromUtf8(section.title), Fonts::shared().headlineFont,
                                NamedColor::AppTextPrimary, body));
        titles->addWidget(label(QString::fromUtf8(section.subtitle), Fonts::shared().captionFont,
                                NamedColor::AppTextSecondary, body));
        block->addLayout(titles);
        auto* rows = new QVBoxLayout;
        rows->setSpacing(10);
        // Only the target layout is noted here; rebuildRows creates the row and puts it there.
        for (ProviderType provider : section.list)
            sectionOf_.insert(provider, rows);
        block->addLayout(rows);
        column->addLayout(block);
    }

    // Restore.
    auto* restore = new QPushButton(QStringLiteral("Restore Activated Providers"), body);
    restore->setAccessibleName(QStringLiteral("Restore Activated Providers"));
    restore->setFlat(true);
    restore->setFont(Fonts::shared().captionFont);
    restore->setToolTip(QStringLiteral("Check the keyring for existing keys if you reinstalled the app."));
    // The style sheet holds a fixed colour name, so it is composed in a callback that looks the
    // colour up anew on each run.
    Theme::follow(restore, [restore] {
        restore->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; }")
                                   .arg(Theme::color(NamedColor::AppAccentText, restore).name()));
    });
    connect(restore, &QPushButton::clicked, this, &ProviderSettingsView::restoreActivatedProviders);
    column->addWidget(restore, 0, Qt::AlignHCenter);
    column->addStretch();
    // The first widget added to an empty stack becomes the current one, so the page opens on the
    // list.
    addWidget(list_);

    // statuses_ is still empty, so every row starts as not configured until the first showEvent
    // reads the flags.
    rebuildRows();
    // Serves a request stored while the page already exists; showEvent picks up one stored
    // earlier. Clearing the request changes the same key, but the handler then finds an empty
    // string and stops.
    connect(&services_.defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String(pendingProviderSelectionKey))
            handlePendingProviderSelection();
        else if (key == QLatin1String(preferredProviderKey))
            rebuildRows();
    });
}

QString ProviderSettingsView::preferredLLM() const {
    return services_.defaults.stringValue(QLatin1String(preferredProviderKey),
                                          QLatin1String(defaultPreferredProvider));
}

// Creates missing rows and updates existing ones, so it can be called any number of times. The map
// is walked in enum order, not in list order, which is why a new row's position is worked out
// below.
void ProviderSettingsView::rebuildRows() {
    const QString preferred = preferredLLM();
    for (auto it = sectionOf_.begin(); it != sectionOf_.end(); ++it) {
        const ProviderType provider = it.key();
        const bool llm = llmProviders().contains(provider);
        const bool configured = statuses_.value(provider, false);
        // A preferred provider that is not configured is not shown as active, though the setting
        // keeps its name. Rows outside the language-model section get a do-nothing action instead
        // of an empty std::function, which would throw if called.
        ProviderRow::Fields fields{
            provider,
            configured,
            llm && configured && preferred == provider.toRawValue(),
            llm,
            llm ? std::function<void()>([this, provider] { setActiveProvider(provider); })
                : std::function<void()>([] {}),
            [this, provider] { openProviderDetail(provider); }};
        if (ProviderRow* row = rows_.value(provider, nullptr)) {
            // Updated in place: a screen reader may be holding on to the row.
            row->setFields(std::move(fields));
            continue;
        }
        // Placed by its position among the rows its section already has.
        const QList<ProviderType>& list = llm                                    ? llmProviders()
                                          : searchProviders().contains(provider) ? searchProviders()
                                                                                 : voiceProviders();
        // Counts the earlier providers of the list that already have a row. For deepgram, groq
        // comes first and has its row, so index is 1.
        int index = 0;
        for (ProviderType other : list) {
            if (other == provider)
                break;
            if (rows_.contains(other))
                ++index;
        }
        auto* row = new ProviderRow(std::move(fields), list_);
        it.value()->insertWidget(index, row);
        rows_.insert(provider, row);
    }
}

// A page that is already open is replaced, not stacked, so going back leads straight to the list.
void ProviderSettingsView::openProviderDetail(ProviderType provider) {
    if (detail_) {
        // removeWidget takes the page out of the stack without deleting it, hence the separate
        // deleteLater.
        removeWidget(detail_);
        detail_->deleteLater();
    }
    detail_ = new ProviderDetailView(provider, services_, this);
    connect(detail_, &ProviderDetailView::backRequested, this, &ProviderSettingsView::popDetail);
    addWidget(detail_);
    setCurrentWidget(detail_);
}

void ProviderSettingsView::popDetail() {
    if (!detail_)
        return;
    // The list is made current first, so the stack need not pick a replacement when the page is
    // removed.
    setCurrentWidget(list_);
    removeWidget(detail_);
    // Deletion is deferred because this slot runs from the page's own backRequested signal, whose
    // emitter may still be on the call stack.
    detail_->deleteLater();
    // Cleared before the refresh, so that listeners to statusesChanged already see isNavigating()
    // return false.
    detail_ = nullptr;
    // A key saved, checked or deleted there shows at once.
    refreshProviderStatuses();
}

// Does nothing for a provider that statuses_ does not mark as configured. The rows are not touched
// here; they follow through the valueChanged connection.
void ProviderSettingsView::setActiveProvider(ProviderType provider) {
    if (!statuses_.value(provider, false))
        return;
    services_.defaults.setValue(QLatin1String(preferredProviderKey), provider.toRawValue());
}

// Replaces the whole cache, so flags set only in memory are lost unless the settings hold them
// too. The rows are updated before the signal, so its receivers find them current.
void ProviderSettingsView::refreshProviderStatuses() {
    statuses_ = ProviderStatuses::read(services_.defaults);
    rebuildRows();
    Q_EMIT statusesChanged();
}

void ProviderSettingsView::handlePendingProviderSelection() {
    const QString pending = services_.defaults.stringValue(QLatin1String(pendingProviderSelectionKey));
    if (pending.isEmpty())
        return;
    // Served once, whether or not it names a provider; ElevenLabs and Mistral open although they have no row.
    services_.defaults.setValue(QLatin1String(pendingProviderSelectionKey), QString());
    // An unknown raw value opens nothing, and it has already been cleared.
    if (const auto provider = ProviderType::fromRawValue(pending))
        openProviderDetail(*provider);
}

void ProviderSettingsView::restoreActivatedProviders() {
    QPointer<ProviderSettingsView> self(this);
    // The restore finishes later; passing this as context runs the continuation in the page's
    // thread.
    ProviderStatuses::restore(services_.keychain, services_.defaults)
        .then(this, [self](const QList<ProviderType>& restored) {
            if (!self)
                return;
            // A provider whose key could not be read keeps the status it had.
            for (ProviderType provider : restored)
                self->statuses_.insert(provider, true);
            self->rebuildRows();
            Q_EMIT self->statusesChanged();
        });
}

void ProviderSettingsView::showEvent(QShowEvent* event) {
    QStackedWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and need no new read.
    if (event->spontaneous())
        return;
    // Perplexity is not in llmProviders(), so no row could show it as active; the choice goes back
    // to the default before the rows are rebuilt.
    if (preferredLLM() == QLatin1String("perplexity"))
        services_.defaults.setValue(QLatin1String(preferredProviderKey),
                                    QLatin1String(defaultPreferredProvider));
    refreshProviderStatuses();
    // Comes last so that a requested provider page opens over a list that is already up to date.
    handlePendingProviderSelection();
}
