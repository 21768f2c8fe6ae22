#pragma once

// Settings written by the provider pages that choose which language model the cloud clients use.
namespace LanguageModelSettings {

inline constexpr auto preferredProviderKey = "corvellan_preferred_llm_provider"; // a provider raw value
inline constexpr auto openAIModelKey = "corvellan_provider_model_openai";
inline constexpr auto openRouterModelKey = "corvellan_provider_model_openrouter";
inline constexpr auto customModelNameKey = "customProvider.modelName";

inline constexpr auto defaultOpenAIModel = "gpt-4o";
inline constexpr auto groqModel = "llama-3.3-70b-versatile";
inline constexpr auto perplexityModel = "sonar";
inline constexpr auto defaultOpenRouterModel = "anthropic/claude-sonnet-4.6";
inline constexpr auto defaultCustomModel = "llama3.1";

} // namespace LanguageModelSettings
