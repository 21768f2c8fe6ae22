// Recognition on Mesa's software Vulkan device (llvmpipe) against the CPU, and the CPU fallbacks. The device
// is found once per process, so each case runs in a child process of its own with its own environment.
#include "transcription/GpuBackend.h"
#include "support/TestModels.h"
#include "support/TestSpeech.h"
#include "transcription/GpuProbeProtocol.h"
#include "transcription/ParakeetRecognizer.h"
#include "transcription/WhisperContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

using GpuBackend::ProbedDevice;

// Checks which processor the speech engines run on, from device choice to transcript. The early
// cases feed literal reports and device lists to the parsing and choosing functions, with no
// driver needed. The later ones load real model files twice, once with default GPU use and once
// with GPU use off, and compare the two transcripts. Those run inside a death-test child, which
// hands its verdict back through exit status and stderr, so environment variables have to be in
// place before the first model load there.
TEST(GpuBackendTest, readsTheProbesReportAndTakesOnlyGpusUnlessDevicesAreNamed) {
    const auto devices = GpuBackend::parseProbeReport("0 cpu llvmpipe (LLVM 15.0.6, 256 bits)\n"
                                                      "garbage\n"
                                                      "x discrete Not A Number\n"
                                                      "1 integrated Intel(R) UHD Graphics 620\n");
    // The garbage line and the one whose index is "x" are dropped without spoiling the line after
    // them. The name is the whole rest of the line, so spaces, commas and brackets stay in it.
    ASSERT_EQ(devices, (std::vector<ProbedDevice>{{0, "cpu", "llvmpipe (LLVM 15.0.6, 256 bits)"},
                                                  {1, "integrated", "Intel(R) UHD Graphics 620"}}));
    // Naming devices lifts the restriction on type, which is how the software device gets through,
    // but it cannot make an empty list usable. Unnamed, one integrated or discrete entry is
    // enough, even behind a cpu entry.
    const struct {
        std::vector<ProbedDevice> devices;
        bool named;
        bool usable;
    } cases[] = {
        {{}, false, false},
        {{}, true, false},
        {{{0, "cpu", "llvmpipe"}}, false, false},
        {{{0, "virtual", "virtio"}}, false, false},
        {{{0, "cpu", "llvmpipe"}}, true, true},
        {{{0, "cpu", "llvmpipe"}, {1, "integrated", "Intel"}}, false, true},
        {{{0, "discrete", "Radeon"}}, false, true},
    };
    // The failure text runs the device count and the flag together: one unnamed device prints as
    // 1false.
    for (const auto& c : cases)
        EXPECT_EQ(GpuBackend::hasUsableDevice(c.devices, c.named), c.usable) << c.devices.size() << c.named;
}

TEST(GpuBackendTest, choosesTheFirstDiscreteGpuThenTheFirstIntegratedOne) {
    constexpr auto cpu = GGML_BACKEND_DEVICE_TYPE_CPU;
    constexpr auto gpu = GGML_BACKEND_DEVICE_TYPE_GPU;
    constexpr auto igpu = GGML_BACKEND_DEVICE_TYPE_IGPU;
    constexpr auto accel = GGML_BACKEND_DEVICE_TYPE_ACCEL;
    const struct {
        std::vector<enum ggml_backend_dev_type> types;
        // For {cpu, igpu, accel, gpu, gpu} the cpu and accel entries are not counted, so the igpu
        // is 0 and the first discrete GPU is 1, not its list position 3.
        std::optional<int> index; // among the GPUs, as the engines count them
    } cases[] = {
        {{cpu}, std::nullopt}, {{cpu, accel}, std::nullopt}, {{cpu, gpu}, 0},
        {{cpu, igpu, gpu}, 1}, {{cpu, igpu, igpu}, 0},       {{cpu, igpu, accel, gpu, gpu}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GpuBackend::chooseGpuIndex(c.types), c.index) << c.types.size();
}

// Filled by keepMessage and printed once by finishChild, which is how the parent gets to see the
// log.
QStringList logged;

void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    logged.append(message);
}

// Runs body in this child process and ends it: status 0 when body returns no complaint. The log and any
// complaint go to stderr for the parent to match. _Exit: the drivers' own leaks are no test's business.
[[noreturn]] void finishChild(const std::function<QString()>& body) {
    // Installed before body runs, because the line naming the processor is logged while the body
    // works and the parent matches on it.
    qInstallMessageHandler(keepMessage);
    const QString complaint = body();
    std::fprintf(stderr, "%s\n%s\n", qPrintable(logged.join(QLatin1Char('\n'))), qPrintable(complaint));
    // _Exit need not flush open streams, so this is done by hand or the parent could miss the
    // text.
    std::fflush(stderr);
    std::_Exit(complaint.isEmpty() ? 0 : 1);
}

// The separator makes segment boundaries part of the comparison: "a|b" and "ab" differ although
// the words are the same.
QString joined(const std::vector<WhisperSegment>& segments) {
    QStringList texts;
    for (const WhisperSegment& segment : segments)
        texts.append(segment.text);
    return texts.join(QLatin1Char('|'));
}

// Returns the full path of the first match by name, or an empty string when the driver is not
// installed, which the caller has to check.
QString lavapipeDriverFile() {
    const QStringList files = QDir(QStringLiteral("/usr/share/vulkan/icd.d"))
                                  .entryList({QStringLiteral("lvp_icd.*.json")}, QDir::Files);
    return files.isEmpty() ? QString() : QStringLiteral("/usr/share/vulkan/icd.d/") + files.first();
}

class GpuRecognitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This style starts the test binary afresh for each child instead of only forking. The
        // child therefore repeats SetUp with its own folder and has no device found yet.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ASSERT_TRUE(dir_.isValid());
        wav_ =
            TestSpeech::makeSpeechWav(QStringLiteral("Hello world."), dir_.filePath(QStringLiteral("a.wav")));
        ASSERT_FALSE(wav_.isEmpty());
        samples_ = TestSpeech::readSamples(wav_);
        ASSERT_FALSE(TestModels::whisperModelPath().isEmpty());
        ASSERT_FALSE(TestModels::parakeetModelPath().isEmpty());
        // The Parakeet recognizer is given a folder rather than a file, so the model is copied
        // into one under the name model.bin.
        parakeetFolder_ = dir_.filePath(QStringLiteral("parakeet"));
        ASSERT_TRUE(QDir().mkpath(parakeetFolder_));
        ASSERT_TRUE(
            QFile::copy(TestModels::parakeetModelPath(), parakeetFolder_ + QStringLiteral("/model.bin")));
    }

    // The whisper transcript on the device the backend finds, with a complaint when it differs from the
    // CPU's.
    QString whisperAgainstCpu(bool expectGpu) const {
        WhisperContext found;
        WhisperContext cpu;
        if (!found.loadModel(TestModels::whisperModelPath()) ||
            !cpu.loadModel(TestModels::whisperModelPath(), WhisperContext::GpuUse::never))
            return QStringLiteral("whisper model did not load");
        // Checked before transcribing: had the engine quietly fallen back, the CPU would be
        // compared with itself and the test would pass.
        const bool onGpu = found.processorName() != QLatin1String("CPU");
        if (onGpu != expectGpu)
            return QStringLiteral("whisper runs on ") + found.processorName();
        const QString onDevice =
            joined(found.fullTranscribe(samples_, QStringLiteral("en"), std::nullopt, false));
        const QString onCpu = joined(cpu.fullTranscribe(samples_, QStringLiteral("en"), std::nullopt, false));
        // Two empty transcripts would be equal, so an empty CPU text counts as a complaint too.
        if (onCpu.isEmpty() || onDevice != onCpu)
            return QStringLiteral("whisper: \"%1\" on the device, \"%2\" on the CPU").arg(onDevice, onCpu);
        return {};
    }

    // Same contract as whisperAgainstCpu, an empty string for success, so callers can add the two
    // results and get an empty string only if both engines pass. It works from the wav file
    // instead of the samples, and compares the number of token timings as well as the text.
    QString parakeetAgainstCpu(bool expectGpu) const {
        auto found = ParakeetRecognizer::load(parakeetFolder_);
        auto cpu = ParakeetRecognizer::load(parakeetFolder_, ParakeetRecognizer::GpuUse::never);
        if (!found || !cpu)
            return QStringLiteral("parakeet model did not load");
        if (((*found)->processorName() != QLatin1String("CPU")) != expectGpu)
            return QStringLiteral("parakeet runs on ") + (*found)->processorName();
        const auto onDevice = (*found)->transcribe(wav_);
        const auto onCpu = (*cpu)->transcribe(wav_);
        // The results are tested first, so the texts are read only when both transcriptions
        // succeeded.
        if (!onDevice || !onCpu || onCpu->text.isEmpty() || onDevice->text != onCpu->text ||
            onDevice->tokenTimings->size() != onCpu->tokenTimings->size())
            return QStringLiteral("parakeet: \"%1\" on the device, \"%2\" on the CPU")
                .arg(onDevice ? onDevice->text : QString(), onCpu ? onCpu->text : QString());
        return {};
    }

    QTemporaryDir dir_;
    QString wav_;
    QString parakeetFolder_;
    std::vector<float> samples_;
};

TEST_F(GpuRecognitionTest, softwareVulkanGivesBothEnginesTheCpusTranscripts) {
    const QString driver = lavapipeDriverFile();
    ASSERT_FALSE(driver.isEmpty()) << "Mesa's Vulkan drivers (mesa-vulkan-drivers) are not installed";
    // llvmpipe compiles every shader with LLVM, minutes under the sanitizer's allocator; its disk cache in
    // the build tree keeps them for the next run (the test's home is new each time). The sanitizer's light
    // settings (no allocation stacks, no quarantine) take a third off that first compile.
    const QString cache =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../mesa-shader-cache"));
    const QByteArray sanitizer = qgetenv("ASAN_OPTIONS");
    // Set in the parent because the sanitizer reads its options at process start; inside the
    // child's block it would be too late.
    qputenv("ASAN_OPTIONS", sanitizer + ":malloc_context_size=0:quarantine_size_mb=0");
    // The block runs only in the child. Pointing the Vulkan loader at this one driver file keeps a
    // real GPU in the machine out of the test, and naming device 0 is what lets a device of type
    // cpu count. CORVELLAN_GPU is cleared so that a 0 inherited from outside cannot switch the GPU
    // off.
    EXPECT_EXIT(
        {
            qputenv("MESA_SHADER_CACHE_DIR", QFile::encodeName(QDir::cleanPath(cache)));
            qputenv("VK_ICD_FILENAMES", QFile::encodeName(driver));
            qputenv("GGML_VK_VISIBLE_DEVICES", "0");
            qunsetenv("CORVELLAN_GPU");
            finishChild([&] { return whisperAgainstCpu(true) + parakeetAgainstCpu(true); });
        },
        ::testing::ExitedWithCode(0), R"(\[GPU\] Recognition runs on llvmpipe.*\(Vulkan, Vulkan0\))");
    qputenv("ASAN_OPTIONS", sanitizer);
}

TEST_F(GpuRecognitionTest, withoutADriverOrWithGpuUseOffTheEnginesRunOnTheCpuAndTheLogSaysWhy) {
    // The first case names a driver file that is never created, the second switches GPU use off.
    // Each expects its own reason in the log, so a fallback for the wrong reason fails.
    const struct {
        const char* variable;
        QByteArray value;
        const char* logLine;
    } cases[] = {
        {"VK_ICD_FILENAMES", QFile::encodeName(dir_.filePath(QStringLiteral("none.json"))),
         R"(\[GPU\] Recognition runs on the CPU: no Vulkan driver \(vkCreateInstance: -9\)\.)"},
        {"CORVELLAN_GPU", "0",
         R"(\[GPU\] Recognition runs on the CPU: GPU use is off \(CORVELLAN_GPU=0\)\.)"},
    };
    // Device 0 is named in both cases, so a software device would not be turned down for its type
    // and hide the cause under test.
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                qputenv("GGML_VK_VISIBLE_DEVICES", "0");
                qputenv(c.variable, c.value);
                finishChild([&] { return whisperAgainstCpu(false) + parakeetAgainstCpu(false); });
            },
            ::testing::ExitedWithCode(0), c.logLine)
            << c.variable;
    }
}

} // namespace
