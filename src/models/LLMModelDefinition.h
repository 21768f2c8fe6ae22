#pragma once

#include <QString>

// A chat model offered for a provider in the language-model picker.
struct LLMModelDefinition {
    QString id; // the model name sent to the provider
    QString displayName;
    bool isDefault = false;

    bool operator==(const LLMModelDefinition&) const = default;
};
