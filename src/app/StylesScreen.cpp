/*
 * Builds the modes view from the program's services and opens a sheet whenever the view signals
 * that an API key is required. The search service is created first, because the view's services
 * are built from it, and is handed to the view afterwards. The callbacks keep references to the
 * mode processing service and the defaults, so both have to outlive the returned view.
 */
#include "app/StylesScreen.h"

#include "app/AppServices.h"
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

QWidget* make(const AppServices& services, ModesViewModel& modes, QWidget* parent,
              std::function<void()> onBack) {
    auto* search = new UnifiedSearchService(services.desktopApplications(), services.appIcons());
    ModeProcessingService& processing = services.modeProcessing();
    auto* view = new ModesView(
        ModesView::Services{ModeDetailView::Services{modes, services.appIcons(), services.favicons(), *search,
                                                     services.pasteboard(),
                                                     [&processing](const QString& sample, const Mode& mode) {
                                                         return processing.processWithMode(sample, mode);
                                                     }},
                            services.keychain(), services.defaults()},
        std::move(onBack), parent);
    // The search service was created without a parent; from here on the view deletes it.
    search->setParent(view);
    // The view is also the context object, so the connection ends with it.
    QObject::connect(view, &ModesView::apiKeyRequired, view, [view, &defaults = services.defaults()] {
        auto* sheet = new ApiKeyRequiredView(
            QStringLiteral("OpenAI, OpenRouter, or Custom"), QStringLiteral("openai"), defaults,
            [] { SidebarTabs::navigate(SidebarTab::localTranscription); }, view);
        // Each signal makes a new sheet. Without this, closed sheets would pile up as children of
        // the view.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    });
    return view;
}

} // namespace StylesScreen
