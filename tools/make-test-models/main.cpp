// Writes tiny random-weight whisper and Parakeet models so tests run the real loading and inference code.
#include "ModelWriters.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

// Returns the exit status for a bad command line, 2, so main can tell it apart from a failed
// write, 1.
int usage() {
    std::fputs("usage: make-test-models whisper OUT.bin [--size tiny|base]\n"
               "       make-test-models parakeet OUT.bin\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return usage();
    const std::string kind = argv[1];
    const std::string out = argv[2];

    bool written = false;
    // An exception leaves written false, so it ends in the same cleanup as a writer that returns
    // false.
    try {
        if (kind == "whisper") {
            WhisperSize size = WhisperSize::Tiny;
            // The size option counts only as a complete pair: "whisper OUT.bin --size" has argc 4
            // and gets the usage text.
            if (argc == 5 && std::string(argv[3]) == "--size") {
                const std::string name = argv[4];
                if (name == "base")
                    size = WhisperSize::Base;
                else if (name != "tiny")
                    return usage();
            } else if (argc != 3) {
                return usage();
            }
            written = writeWhisperModel(out, size);
        } else if (kind == "parakeet" && argc == 3) {
            written = writeParakeetModel(out);
        } else {
            return usage();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-test-models: %s\n", e.what());
    }

    if (!written) {
        std::fprintf(stderr, "make-test-models: cannot write %s\n", out.c_str());
        // Removes a partly written model so no test loads it. Usage errors return earlier and
        // leave the output path untouched.
        std::remove(out.c_str());
        return 1;
    }
    return 0;
}
