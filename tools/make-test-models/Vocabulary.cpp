/*
 * Keeps a token list and its id lookup in step, each id being the token's index in the list, and
 * pads the list with generated words.
 */
#include "Vocabulary.h"

#include <array>

int Vocabulary::add(const std::string& token) {
    // A token already present keeps its first id, and the list does not grow.
    const auto [at, added] = ids_.try_emplace(token, static_cast<int>(tokens_.size()));
    if (added)
        tokens_.push_back(token);
    return at->second;
}

void Vocabulary::fillTo(size_t count, const std::string& wordStart) {
    static constexpr std::array<const char*, 16> onsets = {"b", "d", "f", "g", "h", "k", "l", "m",
                                                           "n", "p", "r", "s", "t", "v", "w", "z"};
    static constexpr std::array<const char*, 6> vowels = {"a", "e", "i", "o", "u", "ai"};

    std::vector<std::string> syllables;
    for (const char* onset : onsets)
        for (const char* vowel : vowels)
            syllables.push_back(std::string(onset) + vowel);

    // The n-th word spells n in bijective base-N with the N syllables as digits: short words first, all
    // distinct.
    for (size_t n = 1; tokens_.size() < count; ++n) {
        std::string word;
        // With 96 syllables, n = 96 gives "zai" and n = 97 gives "baba".
        for (size_t k = n; k > 0; k = (k - 1) / syllables.size())
            word.insert(0, syllables[(k - 1) % syllables.size()]);
        add(wordStart + word);
        // The first add may have reached count already; a second would overshoot it.
        if (tokens_.size() < count)
            add(word);
    }
}
