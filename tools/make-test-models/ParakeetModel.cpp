/*
 * Writes a small Parakeet speech model with random weights: the header values, mel filters,
 * window, durations and vocabulary, then the tensors of the encoder, the prediction network and
 * the joint network. The parts before the tensors carry no names, so their order is the format.
 * The same constants feed the header and the tensor shapes, which keeps the two in step when one
 * is changed. The helpers append to one ModelFile, and its finish() gives the result.
 */
#include "ModelFile.h"
#include "ModelWriters.h"
#include "Vocabulary.h"

#include <cmath>
#include <cstdint>

namespace {

// Leaves out the blank, for which the embedding and the joint output add one more entry.
constexpr int vocabularySize = 1024;
constexpr int audioContext = 3000; // mel frames per encoder pass; longer audio gets a larger graph
// Has to be a multiple of heads, since the attention biases are shaped by width / heads, here 8.
constexpr int width = 32;
constexpr int heads = 4;
constexpr int layers = 2;
constexpr int melBands = 128;
constexpr int fftSize = 512;
// In samples: 400 at 16000 Hz is 25 ms, and it has to fit into fftSize.
constexpr int windowSize = 400;
constexpr int subsampling = 8;
constexpr int subsamplingChannels = 8;
constexpr int convKernel = 9;
constexpr int predictionWidth = 32;
constexpr int predictionLayers = 2;
constexpr uint32_t durations[] = {0, 1, 2, 3, 4};
// Follows the array, so a duration added there also widens the header count and the joint output.
constexpr int durationCount = sizeof durations / sizeof durations[0];
constexpr int maxTokensPerFrame = 10;

const std::string wordStart = "\xE2\x96\x81"; // SentencePiece's "▁"

Vocabulary parakeetVocabulary() {
    Vocabulary vocabulary;
    vocabulary.add("<unk>");
    vocabulary.add(wordStart);
    for (const char* piece : {".", ",", "?", "'", "-"})
        vocabulary.add(piece);
    // The mark in front makes each of these start a new word, while the punctuation above joins
    // the text before it.
    for (const char* word : {"the", "and", "a", "to", "hello", "world", "this", "is", "test", "café"})
        vocabulary.add(wordStart + word);
    vocabulary.fillTo(vocabularySize, wordStart);
    return vocabulary;
}

// Symmetric window: the divisor size - 1 puts a zero at both ends, so size must be at least 2.
// With 400 samples the peak lies between 199 and 200.
std::vector<float> hannWindow(int size) {
    std::vector<float> window(size);
    for (int i = 0; i < size; ++i)
        window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * 3.14159265358979323846 * i / (size - 1)));
    return window;
}

// Scale 1 and shift 0 leave the normalised values as they are.
void norm(ModelFile& file, const std::string& name) {
    file.tensor(name + ".weight", GGML_TYPE_F32, {width}, Fill::constant(1.0f));
    file.tensor(name + ".bias", GGML_TYPE_F32, {width}, Fill::constant(0.0f));
}

// Widens 32 values to 128 and narrows them again. The first dimension of each matrix is its input
// count, which is therefore the fan-in as well.
void feedForward(ModelFile& file, const std::string& name) {
    file.tensor(name + ".linear1.weight", GGML_TYPE_F16, {width, 4 * width}, Fill::forFanIn(width));
    file.tensor(name + ".linear2.weight", GGML_TYPE_F16, {4 * width, width}, Fill::forFanIn(4 * width));
}

// Appends one encoder layer, with the index as part of each tensor name: half of the feed-forward
// pair, convolution, attention, the other half and a closing norm.
void conformerLayer(ModelFile& file, int index) {
    const std::string p = "encoder.layers." + std::to_string(index) + ".";
    const Fill square = Fill::forFanIn(width);

    norm(file, p + "norm_feed_forward1");
    feedForward(file, p + "feed_forward1");

    norm(file, p + "norm_conv");
    // Twice as many outputs as the depthwise convolution takes, because the gated linear unit
    // between them uses one half to gate the other.
    file.tensor(p + "conv.pointwise_conv1.weight", GGML_TYPE_F16, {width, 2 * width}, square);
    // Each depthwise output sees the 9 inputs of its own channel, so the fan-in is the kernel
    // size, not the width.
    file.tensor(p + "conv.depthwise_conv.weight", GGML_TYPE_F32, {convKernel, width},
                Fill::forFanIn(convKernel));
    file.tensor(p + "conv.batch_norm.weight", GGML_TYPE_F32, {width}, Fill::constant(1.0f));
    file.tensor(p + "conv.batch_norm.bias", GGML_TYPE_F32, {width}, Fill::constant(0.0f));
    file.tensor(p + "conv.batch_norm.running_mean", GGML_TYPE_F32, {width}, Fill::uniform(0.1f));
    // The graph divides by the square root of the variance: keep it well above zero.
    file.tensor(p + "conv.batch_norm.running_var", GGML_TYPE_F32, {width}, Fill{1.0f, 0.5f});
    // Stored as an integer; tensor() converts the 0.0 fill.
    file.tensor(p + "conv.batch_norm.num_batches_tracked", GGML_TYPE_I32, {1}, Fill::constant(0.0f));
    file.tensor(p + "conv.pointwise_conv2.weight", GGML_TYPE_F16, {width, width}, square);

    norm(file, p + "norm_self_att");
    // One vector of 8 values for each of the 4 heads.
    file.tensor(p + "self_attn.pos_bias_u", GGML_TYPE_F32, {width / heads, heads}, Fill::uniform(0.1f));
    file.tensor(p + "self_attn.pos_bias_v", GGML_TYPE_F32, {width / heads, heads}, Fill::uniform(0.1f));
    for (const char* projection : {"linear_q", "linear_k", "linear_v", "linear_out", "linear_pos"})
        file.tensor(p + "self_attn." + projection + ".weight", GGML_TYPE_F16, {width, width}, square);

    norm(file, p + "norm_feed_forward2");
    feedForward(file, p + "feed_forward2");
    norm(file, p + "norm_out");
}

} // namespace

bool writeParakeetModel(const std::string& path) {
    ModelFile file(path);

    // Loaders check this magic number first to recognise the container.
    file.uint32(GGML_FILE_MAGIC);
    // The values are told apart by position alone: adding or moving one shifts what a loader reads
    // for those after it.
    for (int value : {vocabularySize, audioContext, width, heads, layers, melBands,
                      static_cast<int>(GGML_FTYPE_MOSTLY_F16), fftSize, subsampling, subsamplingChannels,
                      convKernel, predictionWidth, predictionLayers, durationCount, maxTokensPerFrame})
        file.int32(value);

    // The two dimensions come before the matrix: 128 bands of 257 bins, so 32896 floats follow.
    file.int32(melBands);
    file.int32(fftSize / 2 + 1);
    // At 16000 Hz the highest band ends at 8000 Hz.
    file.floats(melFilterBank(melBands, fftSize, 16000));

    file.int32(windowSize);
    file.floats(hannWindow(windowSize));

    for (uint32_t duration : durations)
        file.uint32(duration);

    const Vocabulary vocabulary = parakeetVocabulary();
    // The count comes from the list itself, so it matches the number of strings that follow.
    file.int32(static_cast<int>(vocabulary.tokens().size()));
    for (const std::string& token : vocabulary.tokens())
        file.string(token);

    // Convolutional subsampling: three stride-2 stages, the later two depthwise then pointwise.
    const int c = subsamplingChannels;
    const Fill bias = Fill::uniform(0.02f);
    file.tensor("encoder.pre_encode.conv.0.weight", GGML_TYPE_F32, {3, 3, 1, c}, Fill::forFanIn(9));
    // The bias holds one value per channel, shaped to broadcast over the other two axes.
    file.tensor("encoder.pre_encode.conv.0.bias", GGML_TYPE_F32, {1, 1, c, 1}, bias);
    for (const char* stage : {"2", "5"}) {
        const std::string name = std::string("encoder.pre_encode.conv.") + stage;
        // Depthwise kernels have one input channel, so the fan-in is 3 * 3 = 9, as in the first
        // stage.
        file.tensor(name + ".weight", GGML_TYPE_F32, {3, 3, 1, c}, Fill::forFanIn(9));
        file.tensor(name + ".bias", GGML_TYPE_F32, {1, 1, c, 1}, bias);
    }
    for (const char* stage : {"3", "6"}) {
        const std::string name = std::string("encoder.pre_encode.conv.") + stage;
        // A 1x1 kernel mixes the channels, so here the fan-in is the channel count.
        file.tensor(name + ".weight", GGML_TYPE_F32, {1, 1, c, c}, Fill::forFanIn(c));
        file.tensor(name + ".bias", GGML_TYPE_F32, {1, 1, c, 1}, bias);
    }
    // Three halvings leave 128 / 8 = 16 bands, which with 8 channels make 128 features per frame.
    const int features = melBands / subsampling * c;
    file.tensor("encoder.pre_encode.out.weight", GGML_TYPE_F16, {features, width}, Fill::forFanIn(features));
    file.tensor("encoder.pre_encode.out.bias", GGML_TYPE_F32, {width}, bias);

    for (int i = 0; i < layers; ++i)
        conformerLayer(file, i);

    // Prediction network: an embedding per token plus blank, then LSTM layers with gates packed i, f, o, c.
    const int p = predictionWidth;
    // Rows are looked up rather than summed over inputs, so the spread is not scaled by a fan-in.
    file.tensor("decoder.prediction.embed.weight", GGML_TYPE_F16, {p, vocabularySize + 1},
                Fill::uniform(1.0f));
    for (int i = 0; i < predictionLayers; ++i) {
        const std::string suffix = "_l" + std::to_string(i);
        const std::string lstm = "decoder.prediction.dec_rnn.lstm.";
        // Four gates of 32 outputs are packed into one matrix, hence 4 * p.
        file.tensor(lstm + "weight_ih" + suffix, GGML_TYPE_F16, {p, 4 * p}, Fill::forFanIn(p));
        file.tensor(lstm + "weight_hh" + suffix, GGML_TYPE_F16, {p, 4 * p}, Fill::forFanIn(p));
        file.tensor(lstm + "bias_h" + suffix, GGML_TYPE_F32, {4 * p}, bias);
    }

    // Joint network: token logits, then blank, then one logit per duration.
    const int outputs = vocabularySize + 1 + durationCount;
    // Both networks are projected to the same size p so that the joint can combine them.
    file.tensor("joint.pred.weight", GGML_TYPE_F16, {p, p}, Fill::forFanIn(p));
    file.tensor("joint.pred.bias", GGML_TYPE_F32, {p}, bias);
    file.tensor("joint.enc.weight", GGML_TYPE_F16, {width, p}, Fill::forFanIn(width));
    file.tensor("joint.enc.bias", GGML_TYPE_F32, {p}, bias);
    // 1024 tokens, 1 blank and 5 durations make 1030 outputs.
    file.tensor("joint.joint_net.2.weight", GGML_TYPE_F16, {p, outputs}, Fill::forFanIn(p));
    file.tensor("joint.joint_net.2.bias", GGML_TYPE_F32, {outputs}, bias);

    // Failures of the writes above show up here, as none of them is checked on its own.
    return file.finish();
}
