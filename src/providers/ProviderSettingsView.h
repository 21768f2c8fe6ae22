#pragma once

#include "providers/ProviderDetailView.h"
#include "providers/ProviderKeyState.h"

#include <QPointer>
#include <QStackedWidget>

class ProviderRow;
class QVBoxLayout;

// The Providers page: providers listed by role with their configured state (the verified flags alone),
// the choice of the active language-model provider, a provider's page pushed on this page's own stack, and
// the restore of flags for keys already in the keyring. Another screen opens a provider by storing its raw
// value under "pendingProviderSelection"; the page serves that once and clears it.
class ProviderSettingsView : public QStackedWidget {
    Q_OBJECT
public:
    static constexpr auto pendingProviderSelectionKey = "pendingProviderSelection";
    static constexpr auto preferredProviderKey = "corvellan_preferred_llm_provider";
    static constexpr auto defaultPreferredProvider = "openai";

    static const QList<ProviderType>& llmProviders();
    static const QList<ProviderType>& searchProviders();
    static const QList<ProviderType>& voiceProviders();

    explicit ProviderSettingsView(ProviderServices services, QWidget* parent = nullptr);

    const ProviderStatuses::Statuses& providerStatuses() const { return statuses_; }
    QString preferredLLM() const;
    ProviderRow* row(ProviderType provider) const { return rows_.value(provider, nullptr); }
    ProviderDetailView* detail() const { return detail_; } // the pushed page, if any
    bool isNavigating() const { return detail_ != nullptr; }

    void openProviderDetail(ProviderType provider);
    void setActiveProvider(ProviderType provider);
    void refreshProviderStatuses();
    void handlePendingProviderSelection();
    void restoreActivatedProviders();
    void popDetail();

Q_SIGNALS:
    void statusesChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildRows();

    ProviderServices services_;
    ProviderStatuses::Statuses statuses_;
    QMap<ProviderType, ProviderRow*> rows_;
    QMap<ProviderType, QVBoxLayout*> sectionOf_;
    QWidget* list_;
    QPointer<ProviderDetailView> detail_;
};
