#pragma once

#include <QString>

#include <array>

// Web browsers by the names their desktop entries and windows go by: desktop ids, window classes and
// application ids, compared without case. Debian's Firefox is "firefox-esr", and flatpak builds carry
// reverse-domain ids.
namespace WebBrowsers {

// What makes a browser tell its page's address over AT-SPI when it starts.
enum class Engine { gecko, chromium, other };

struct Browser {
    const char* name;
    Engine engine;
    // A desktop entry of this id starts the browser's own program, so a copy can start it accessibly (a
    // sandbox's launcher would take the variable and the option for itself).
    bool ownLauncher;
};

inline constexpr std::array browsers = {
    Browser{"firefox", Engine::gecko, true},
    Browser{"firefox-esr", Engine::gecko, true},
    Browser{"org.mozilla.firefox", Engine::gecko, false},
    Browser{"navigator", Engine::gecko, false}, // Firefox's window instance
    Browser{"google-chrome", Engine::chromium, true},
    Browser{"google-chrome-stable", Engine::chromium, false},
    Browser{"com.google.chrome", Engine::chromium, false},
    Browser{"chromium", Engine::chromium, true},
    Browser{"chromium-browser", Engine::chromium, true},
    Browser{"org.chromium.chromium", Engine::chromium, false},
    Browser{"microsoft-edge", Engine::chromium, true},
    Browser{"microsoft-edge-stable", Engine::chromium, false},
    Browser{"com.microsoft.edge", Engine::chromium, false},
    Browser{"brave-browser", Engine::chromium, true},
    Browser{"brave-browser-stable", Engine::chromium, false},
    Browser{"com.brave.browser", Engine::chromium, false},
    Browser{"vivaldi-stable", Engine::chromium, true},
    Browser{"vivaldi", Engine::chromium, false},
    Browser{"com.vivaldi.vivaldi", Engine::chromium, false},
    Browser{"safari", Engine::other, false},
    Browser{"arc", Engine::other, false},
};

inline bool isBrowserName(const QString& name) {
    if (name.isEmpty())
        return false;
    const QByteArray lower = name.toLower().toUtf8();
    for (const Browser& browser : browsers) {
        if (lower == browser.name)
            return true;
    }
    return false;
}

} // namespace WebBrowsers
