#include "ModelFile.h"
#include "ModelWriters.h"
#include "Vocabulary.h"

#include <array>
#include <bit>
#include <map>
#include <utility>

// A purely random whisper decoder rambles: its guesses are so unsure that whisper_full retries every window
// at five temperatures with five decoders, which takes many seconds even for a tiny model. So the encoder
// is random but the decoder follows a fixed script, confidently and fast:
//
//   <|0.00|> The <|1.00|><|1.00|> quick <|2.00|><|2.00|> brown ... jumps <|5.00|><|5.00|> <|endoftext|>
//
// whisper.cpp ends the window at the first timestamp past the audio, so each second of audio gives a
// one-word segment, and language detection answers English. The script is a bigram table: each scripted
// token embeds as its own direction, the first decoder layer's MLP maps that direction onto the next
// token's, and the tied output embedding turns it into the highest logit. The other layers and all
// attention outputs are kept small, so the audio barely moves the result.

namespace {

constexpr int vocabularySize = 51865; // multilingual: language, task and timestamp tokens follow the text
constexpr int textTokens = 50257;     // the loader numbers the special tokens from here on
constexpr int audioContext = 1500;    // 30 s windows, as every real model has
constexpr int textContext = 448;
constexpr int melBands = 80;
constexpr int fftSize = 400;

// Special token ids of a multilingual vocabulary with 99 languages, as whisper.cpp's loader assigns them.
constexpr int endOfText = 50257;
constexpr int startOfTranscript = 50258;
constexpr int english = 50259;
constexpr int translate = 50358;
constexpr int transcribe = 50359;
constexpr int noTimestamps = 50363;
constexpr int timestampBegin = 50364; // <|0.00|>; each further id adds 20 ms
constexpr int timestampsPerSecond = 50;

constexpr std::array scriptWords = {" The", " quick", " brown", " fox", " jumps"};
constexpr int scriptLength = static_cast<int>(scriptWords.size());

constexpr float embeddingScale = 8.0f; // of a scripted token's embedding
constexpr float stepGain = 8.0f;       // how far the scripted MLP outweighs the token's own embedding
constexpr float fallbackWeight = 0.6f; // of the second choice, taken when whisper masks the first
constexpr float quiet = 0.05f;         // scales the outputs the script does not rely on

struct Dimensions {
    int width;
    int heads;
    int layers;
};

// Fifteen orthonormal directions with zero mean, so layer norm only rescales them: rows 1..15 of a
// 16 x 16 Hadamard matrix, in the first 16 dimensions of the model.
constexpr int directionCount = 15;
float direction(int which, int dim) {
    if (dim >= 16)
        return 0.0f;
    const int row = which + 1;
    return std::popcount(static_cast<unsigned>(row & dim)) % 2 == 0 ? 0.25f : -0.25f;
}

struct Script {
    std::map<int, int> tokenDirection;                // scripted token id -> direction
    std::map<int, std::pair<int, int>> nextDirection; // direction -> (first choice, fallback or -1)
};

Script makeScript(const std::array<int, scriptLength>& wordIds) {
    enum : int { Start, Task, FirstTimestamp, EndOfText, Words };
    const auto word = [](int i) { return Words + i; };
    const auto second = [](int i) { return Words + scriptLength + i; }; // <|i+1 s|>
    static_assert(Words + 2 * scriptLength <= directionCount);

    Script s;
    s.tokenDirection = {{startOfTranscript, Start},
                        {transcribe, Task},
                        {translate, Task},
                        {timestampBegin, FirstTimestamp},
                        {noTimestamps, FirstTimestamp},
                        {endOfText, EndOfText},
                        {english, word(0)}};
    s.nextDirection[Start] = {word(0), -1}; // language detection picks English
    s.nextDirection[Task] = {FirstTimestamp, -1};
    s.nextDirection[FirstTimestamp] = {word(0), -1};
    for (int i = 0; i < scriptLength; ++i) {
        const bool last = i + 1 == scriptLength;
        s.tokenDirection[wordIds[i]] = word(i);
        s.tokenDirection[timestampBegin + (i + 1) * timestampsPerSecond] = second(i);
        // Without timestamps the words simply follow each other.
        s.nextDirection[word(i)] = {second(i), last ? EndOfText : word(i + 1)};
        // After "word <|t|>" whisper allows only timestamps or the end, so the same timestamp repeats and
        // closes the pair; after the pair it allows only text or the end: the next word, or the end after the
        // last word. A window that ended on a single timestamp would make whisper skip the rest of the audio.
        s.nextDirection[second(i)] =
            last ? std::pair{second(i), int(EndOfText)} : std::pair{word(i + 1), second(i)};
    }
    return s;
}

Vocabulary whisperVocabulary(std::array<int, scriptLength>& wordIds) {
    Vocabulary vocabulary;
    for (char c = '!'; c <= '~'; ++c)
        vocabulary.add(std::string(1, c));
    // whisper.cpp looks these up by text while filtering logits; a missing " " aborts decoding.
    for (const char* token : {" ", " -", " '"})
        vocabulary.add(token);
    static constexpr std::array nonSpeech = {
        "\"", "#",   "(",   ")",  "*",   "+",  "/",  ":",  ";",   "<",  "=",  ">",   "@",   "[",
        "\\", "]",   "^",   "_",  "`",   "{",  "|",  "}",  "~",   "「", "」", "『",  "』",  "<<",
        ">>", "<<<", ">>>", "--", "---", "-(", "-[", "('", "(\"", "((", "))", "(((", ")))", "[[",
        "]]", "{{",  "}}",  "♪♪", "♪♪♪", "♩",  "♪",  "♫",  "♬",   "♭",  "♮",  "♯"};
    for (const char* token : nonSpeech) {
        vocabulary.add(token);
        vocabulary.add(std::string(" ") + token);
    }
    for (int i = 0; i < scriptLength; ++i)
        wordIds[i] = vocabulary.add(scriptWords[i]);
    for (const char* word : {" hello", " world", " café", " naïve", ".", ",", "?", "!"})
        vocabulary.add(word);
    vocabulary.fillTo(textTokens, " ");
    return vocabulary;
}

void attention(ModelFile& file, const std::string& prefix, int width, float outputScale) {
    const Fill square = Fill::forFanIn(width);
    const Fill bias = Fill::uniform(0.02f);
    file.tensor(prefix + "_ln.weight", GGML_TYPE_F32, {width}, Fill::constant(1.0f));
    file.tensor(prefix + "_ln.bias", GGML_TYPE_F32, {width}, Fill::constant(0.0f));
    file.tensor(prefix + ".query.weight", GGML_TYPE_F16, {width, width}, square);
    file.tensor(prefix + ".query.bias", GGML_TYPE_F32, {width}, bias);
    file.tensor(prefix + ".key.weight", GGML_TYPE_F16, {width, width}, square);
    file.tensor(prefix + ".value.weight", GGML_TYPE_F16, {width, width}, square);
    file.tensor(prefix + ".value.bias", GGML_TYPE_F32, {width}, bias);
    file.tensor(prefix + ".out.weight", GGML_TYPE_F16, {width, width},
                Fill::uniform(Fill::forFanIn(width).spread * outputScale));
    file.tensor(prefix + ".out.bias", GGML_TYPE_F32, {width}, Fill::uniform(0.02f * outputScale));
}

void mlp(ModelFile& file, const std::string& prefix, int width, float outputScale) {
    const int hidden = 4 * width;
    file.tensor(prefix + ".mlp_ln.weight", GGML_TYPE_F32, {width}, Fill::constant(1.0f));
    file.tensor(prefix + ".mlp_ln.bias", GGML_TYPE_F32, {width}, Fill::constant(0.0f));
    file.tensor(prefix + ".mlp.0.weight", GGML_TYPE_F16, {width, hidden}, Fill::forFanIn(width));
    file.tensor(prefix + ".mlp.0.bias", GGML_TYPE_F32, {hidden}, Fill::uniform(0.02f));
    file.tensor(prefix + ".mlp.2.weight", GGML_TYPE_F16, {hidden, width},
                Fill::uniform(Fill::forFanIn(hidden).spread * outputScale));
    file.tensor(prefix + ".mlp.2.bias", GGML_TYPE_F32, {width}, Fill::uniform(0.02f * outputScale));
}

// The first decoder layer's MLP adds stepGain * S * norm(x), with S mapping each scripted direction onto its
// successors. GELU(z) - GELU(-z) = z, so hidden units holding +z and -z carry the map through unchanged.
void scriptedMlp(ModelFile& file, const std::string& prefix, int width, const Script& script) {
    const int hidden = 4 * width;
    std::vector<float> step(static_cast<size_t>(width) * width, 0.0f); // step[out * width + in]
    for (const auto& [from, next] : script.nextDirection) {
        for (int out = 0; out < width; ++out) {
            float target = direction(next.first, out);
            if (next.second >= 0)
                target += fallbackWeight * direction(next.second, out);
            for (int in = 0; in < width; ++in)
                step[static_cast<size_t>(out) * width + in] += stepGain * target * direction(from, in);
        }
    }

    file.tensor(prefix + ".mlp_ln.weight", GGML_TYPE_F32, {width}, Fill::constant(1.0f));
    file.tensor(prefix + ".mlp_ln.bias", GGML_TYPE_F32, {width}, Fill::constant(0.0f));
    file.tensor(prefix + ".mlp.0.weight", GGML_TYPE_F16, {width, hidden}, Fill::constant(0.0f),
                [width](int64_t index, float) {
                    const int64_t unit = index / width;
                    const int64_t in = index % width;
                    if (unit == in)
                        return 1.0f;
                    return unit == in + width ? -1.0f : 0.0f;
                });
    file.tensor(prefix + ".mlp.0.bias", GGML_TYPE_F32, {hidden}, Fill::constant(0.0f));
    file.tensor(prefix + ".mlp.2.weight", GGML_TYPE_F16, {hidden, width}, Fill::constant(0.0f),
                [width, hidden, &step](int64_t index, float) {
                    const int64_t out = index / hidden;
                    const int64_t unit = index % hidden;
                    if (unit < width)
                        return step[out * width + unit];
                    return unit < 2 * width ? -step[out * width + unit - width] : 0.0f;
                });
    file.tensor(prefix + ".mlp.2.bias", GGML_TYPE_F32, {width}, Fill::constant(0.0f));
}

} // namespace

bool writeWhisperModel(const std::string& path, WhisperSize size) {
    const Dimensions d = size == WhisperSize::Tiny ? Dimensions{16, 2, 4} : Dimensions{512, 8, 6};
    const int w = d.width;
    ModelFile file(path);

    file.uint32(GGML_FILE_MAGIC);
    for (int value : {vocabularySize, audioContext, w, d.heads, d.layers, textContext, w, d.heads, d.layers,
                      melBands, static_cast<int>(GGML_FTYPE_MOSTLY_F16)})
        file.int32(value);

    file.int32(melBands);
    file.int32(fftSize / 2 + 1);
    file.floats(melFilterBank(melBands, fftSize, 16000));

    std::array<int, scriptLength> wordIds{};
    const Vocabulary vocabulary = whisperVocabulary(wordIds);
    file.int32(static_cast<int>(vocabulary.tokens().size()));
    for (const std::string& token : vocabulary.tokens())
        file.string(token);
    const Script script = makeScript(wordIds);

    file.tensor("encoder.positional_embedding", GGML_TYPE_F32, {w, audioContext}, Fill::uniform(0.5f));
    file.tensor("encoder.conv1.weight", GGML_TYPE_F16, {3, melBands, w}, Fill::forFanIn(3 * melBands));
    file.tensor("encoder.conv1.bias", GGML_TYPE_F32, {1, w}, Fill::uniform(0.02f));
    file.tensor("encoder.conv2.weight", GGML_TYPE_F16, {3, w, w}, Fill::forFanIn(3 * w));
    file.tensor("encoder.conv2.bias", GGML_TYPE_F32, {1, w}, Fill::uniform(0.02f));
    file.tensor("encoder.ln_post.weight", GGML_TYPE_F32, {w}, Fill::constant(1.0f));
    file.tensor("encoder.ln_post.bias", GGML_TYPE_F32, {w}, Fill::constant(0.0f));
    for (int i = 0; i < d.layers; ++i) {
        const std::string prefix = "encoder.blocks." + std::to_string(i);
        attention(file, prefix + ".attn", w, 1.0f);
        mlp(file, prefix, w, 1.0f);
    }

    file.tensor("decoder.positional_embedding", GGML_TYPE_F32, {w, textContext}, Fill::uniform(quiet));
    // Unscripted tokens get logits of about unit spread, far below a scripted choice.
    file.tensor("decoder.token_embedding.weight", GGML_TYPE_F16, {w, vocabularySize}, Fill::forFanIn(w),
                [w, &script](int64_t index, float filled) {
                    const auto found = script.tokenDirection.find(static_cast<int>(index / w));
                    if (found == script.tokenDirection.end())
                        return filled;
                    return embeddingScale * direction(found->second, static_cast<int>(index % w));
                });
    file.tensor("decoder.ln.weight", GGML_TYPE_F32, {w}, Fill::constant(1.0f));
    file.tensor("decoder.ln.bias", GGML_TYPE_F32, {w}, Fill::constant(0.0f));
    for (int i = 0; i < d.layers; ++i) {
        const std::string prefix = "decoder.blocks." + std::to_string(i);
        attention(file, prefix + ".attn", w, quiet);
        attention(file, prefix + ".cross_attn", w, quiet);
        if (i == 0)
            scriptedMlp(file, prefix, w, script);
        else
            mlp(file, prefix, w, quiet);
    }

    return file.finish();
}
