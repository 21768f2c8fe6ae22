#pragma once

#include <QString>

// The transcription language code and whether to translate into English.
struct LanguageSettings {
    QString language{};
    bool translateToEnglish = false;

    bool operator==(const LanguageSettings&) const = default;
};
