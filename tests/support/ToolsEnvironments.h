/*
 * Gathers the services that the tool screens need from one AppServices, so a test can build those
 * screens on the same objects it inspects.
 */
#pragma once

#include "app/AppServices.h"
#include "tools/SettingsToolsView.h"

// The tool screens over what the services' owner made.
inline ToolsEnvironment toolsEnvironment(const AppServices& services) {
    // Designated initialisers have to follow the order in which ToolsEnvironment declares its
    // members.
    return ToolsEnvironment{.defaults = services.defaults(),
                            .keychain = services.keychain(),
                            .store = services.toolSwitches(),
                            .files = services.files(),
                            .indexer = services.projectIndexer(),
                            .pasteboard = services.pasteboard(),
                            .dictionary = services.dictionaryList(),
                            .snippets = services.snippetList()};
}
