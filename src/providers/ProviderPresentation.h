#pragma once

#include "providers/ProviderType.h"

#include <QString>
#include <QUrl>

// How the provider pages, rows and sheets present a provider.
namespace ProviderPresentation {

QString displayName(ProviderType provider);
QString symbolName(ProviderType provider);
QString description(ProviderType provider);

// The page where the user gets a key (for the custom provider, a setup guide) and the link's text.
QUrl keyPageURL(ProviderType provider);
QString keyPageLabel(ProviderType provider);

} // namespace ProviderPresentation
