#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

// A token list without duplicates. Every token is complete UTF-8, so any sequence a random model picks
// decodes to valid text.
class Vocabulary {
public:
    // Returns the token's id, adding it when new.
    int add(const std::string& token);
    // Pads the list to count with made-up syllable words; half of them start with wordStart.
    void fillTo(size_t count, const std::string& wordStart);

    const std::vector<std::string>& tokens() const { return tokens_; }

private:
    std::vector<std::string> tokens_;
    std::unordered_map<std::string, int> ids_;
};
