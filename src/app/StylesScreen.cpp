#include "app/StylesScreen.h"

#include "app/SidebarTab.h"
#include "modes/ApplicationSearch.h"
#include "modes/DesktopApplications.h"
#include "modes/ModeIcons.h"
#include "modes/ModeProcessingService.h"
#include "modes/ModesView.h"
#include "modes/ModesViewModel.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"
#include "tools/ApiKeyRequiredView.h"

namespace StylesScreen {

QWidget* make(QWidget* parent, std::function<void()> onBack) {
    auto* search = new UnifiedSearchService(DesktopApplications::shared(), AppIconService::shared());
    ModeProcessingService& processing = ModeProcessingService::shared();
    auto* view = new ModesView(
        ModesView::Services{ModeDetailView::Services{ModesViewModel::shared(), AppIconService::shared(),
                                                     FaviconService::shared(), *search, Pasteboard::shared(),
                                                     [&processing](const QString& sample, const Mode& mode) {
                                                         return processing.processWithMode(sample, mode);
                                                     }},
                            KeychainManager::shared(), UserDefaults::shared()},
        std::move(onBack), parent);
    search->setParent(view);
    QObject::connect(view, &ModesView::apiKeyRequired, view, [view] {
        auto* sheet = new ApiKeyRequiredView(
            QStringLiteral("OpenAI, OpenRouter, or Custom"), QStringLiteral("openai"), UserDefaults::shared(),
            [] { SidebarTabs::navigate(SidebarTab::localTranscription); }, view);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    });
    return view;
}

} // namespace StylesScreen
