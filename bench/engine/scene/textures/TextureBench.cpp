// Texture loading: decoding a 2048 × 2048 PNG alone, with its upload, and the upload alone, loading a 2048 ×
// 2048 PVR (RGBA8888 and PVRTC 4-bit, which is decoded in software before the upload), and the PVRTC decoder
// against a plain copy of as many bytes as it writes. Figures are in decoded megabytes per second
// (bytes_per_second); compare them within one run.
//
// Needs a display: run under xvfb-run with LIBGL_ALWAYS_SOFTWARE=1, like the GL tests.

#include "bench/support/BenchGL.h"

#include "engine/core/gl/Configuration.h"
#include "engine/core/gl/GL.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/PVRTCDecoder.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TexturePVR.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace engine;

namespace {

// A GL window is opened first, then one set of inputs is generated, and the benchmarks read those
// inputs through four globals that stay unchanged during the run. The PNG and the PVRTC level are
// held in memory, while the two PVR containers are held as paths and loaded from disk in each
// iteration. That fixes the order in main: context, inputs, benchmarks, and removal of the folder
// last. Benchmarks that upload end each iteration with glFinish, so the GPU side of the work is
// inside the measured time.
constexpr uint32_t kSide = 2048;
// The bare decoder and the plain copy work on a quarter of the pixels of the other benchmarks:
// 1024 × 1024 × 4 = 4,194,304 output bytes per iteration. Both must use the same side for their
// rates to be comparable.
constexpr uint32_t kPvrtcSide = 1024;
const std::string kFolder = "/tmp/quillow-texture-bench";

std::vector<unsigned char> g_png;
// These two hold file paths, not file contents.
std::string g_pvrRGBA;
std::string g_pvrPVRTC;
std::vector<unsigned char> g_pvrtcLevel;

// Reads the whole file through stream iterators. A file that cannot be opened gives an empty
// vector rather than an error.
std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Stores the value lowest byte first, whatever the byte order of the machine: 0x12345678 becomes
// 78 56 34 12. Nothing checks the range, so offset + 4 must not exceed the size of the vector.
void put32(std::vector<unsigned char>& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

// A version-2 container of one level.
std::string writePVR(const std::string& name, uint32_t pixelType, uint32_t side,
                     const std::vector<unsigned char>& data) {
    // The vector starts zero-filled, so the header fields not set below (bytes 12–15, 24–39 and
    // 48–51) are zero in the file.
    std::vector<unsigned char> bytes(52);
    put32(bytes, 0, 52);
    put32(bytes, 4, side);
    put32(bytes, 8, side);
    put32(bytes, 16, pixelType);
    put32(bytes, 20, uint32_t(data.size()));
    put32(bytes, 40, 0xFF);
    std::memcpy(bytes.data() + 44, "PVR!", 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
    std::string path = kFolder + "/" + name;
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before its path is handed out.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

void makeInputs() {
    std::string command = "mkdir -p " + kFolder;
    if (std::system(command.c_str()) != 0)
        std::abort();
    // A picture with smooth and busy parts, so that the PNG compresses like real art (about 3:1).
    std::vector<unsigned char> rgba(size_t(kSide) * kSide * 4);
    // The fixed seed gives the same picture and the same blocks in every run. Both draw from this
    // one generator, so changing how many numbers the picture takes also changes the blocks.
    std::mt19937 random(7);
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            unsigned char* p = &rgba[(size_t(y) * kSide + x) * 4];
            // The picture is 8 × 8 squares of 256 pixels, and a square is busy when its column and
            // row add up to a multiple of 4. Each row of squares has two of these, so a quarter of
            // the picture is noise.
            bool busy = ((x / 256) + (y / 256)) % 4 == 0;
            // The divisors keep the gradients within a byte: 2047 / 8 = 255 here and 4094 / 16 =
            // 255 for blue. Alpha runs from 255 down to 255 - 2047 / 32 = 192.
            p[0] = static_cast<unsigned char>(busy ? random() : x / 8);
            p[1] = static_cast<unsigned char>(busy ? random() : y / 8);
            p[2] = static_cast<unsigned char>((x + y) / 16);
            p[3] = static_cast<unsigned char>(255 - (x ^ y) / 32);
        }
    auto* image = new Image();
    image->initWithRawData(rgba.data(), int(rgba.size()), kSide, kSide, 8, false);
    std::string png = kFolder + "/picture.png";
    if (!image->saveToFile(png, false, 1.0f))
        std::abort();
    image->release();
    g_png = readFile(png);
    // The same pixels go into the PNG and this container, so both loads deliver the same picture.
    g_pvrRGBA = writePVR("rgba.pvr", 0x12, kSide, rgba);

    // PVRTC 4-bit: random blocks (the decoder's cost does not depend on the values).
    std::vector<unsigned char> blocks(PVRTCDecoder::levelSize(kSide, kSide));
    for (unsigned char& b : blocks)
        b = static_cast<unsigned char>(random());
    g_pvrPVRTC = writePVR("pvrtc.pvr", 0x19, kSide, blocks);
    // The front of the larger level serves as a complete smaller one, which works because the
    // blocks are random and have no layout to preserve.
    g_pvrtcLevel.assign(blocks.begin(), blocks.begin() + PVRTCDecoder::levelSize(kPvrtcSide, kPvrtcSide));
}

// Call this after the timing loop, when the iteration count is final. The 64-bit cast comes first
// so that the product, 16,777,216 bytes per iteration at side 2048, does not overflow over many
// iterations.
void decodedBytes(benchmark::State& state, uint32_t side) {
    state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
}

void BM_PngDecode(benchmark::State& state) {
    for (auto _ : state) {
        auto* image = new Image();
        if (!image->initWithImageData(g_png.data(), int(g_png.size()), ImageType::Png, 0, 0, 8))
            state.SkipWithError("decode failed");
        image->release();
    }
    decodedBytes(state, kSide);
    state.counters["png_bytes"] = double(g_png.size());
}

void BM_PngDecodeAndUpload(benchmark::State& state) {
    for (auto _ : state) {
        auto* image = new Image();
        auto* texture = new Texture2D();
        // The || means the upload is tried only when the decode succeeded.
        if (!image->initWithImageData(g_png.data(), int(g_png.size()), ImageType::Png, 0, 0, 8) ||
            !texture->initWithImage(image))
            state.SkipWithError("load failed");
        // GL may only queue the upload. Waiting here charges it to this iteration and completes it
        // before the texture is released.
        glFinish();
        texture->release();
        image->release();
    }
    decodedBytes(state, kSide);
}

// The upload alone, of an image decoded once.
void BM_UploadDecodedImage(benchmark::State& state) {
    auto* image = new Image();
    image->initWithImageData(g_png.data(), int(g_png.size()), ImageType::Png, 0, 0, 8);
    for (auto _ : state) {
        auto* texture = new Texture2D();
        if (!texture->initWithImage(image))
            state.SkipWithError("upload failed");
        glFinish();
        texture->release();
    }
    image->release();
    decodedBytes(state, kSide);
}

// The path comes as a pointer because the benchmarks are registered during static initialisation,
// before makeInputs has filled the strings. A copy taken at registration would stay empty.
void BM_PvrLoadAndUpload(benchmark::State& state, const std::string* path) {
    for (auto _ : state) {
        auto* texture = new Texture2D();
        if (!texture->initWithPVRFile(*path))
            state.SkipWithError("load failed");
        glFinish();
        texture->release();
    }
    decodedBytes(state, kSide);
}

void BM_PvrtcDecode(benchmark::State& state) {
    std::vector<unsigned char> out(size_t(kPvrtcSide) * kPvrtcSide * 4);
    for (auto _ : state) {
        PVRTCDecoder::decode4bpp(g_pvrtcLevel.data(), g_pvrtcLevel.size(), kPvrtcSide, kPvrtcSide, true,
                                 out.data());
        // Together these two make the compiler treat the output as read, so the decoding cannot be
        // dropped as unused work.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    decodedBytes(state, kPvrtcSide);
}

// The same number of output bytes, copied from a buffer of that size.
void BM_PlainCopy(benchmark::State& state) {
    // Both buffers are written by their constructors, so the first touch of their memory falls
    // outside the timing.
    std::vector<unsigned char> in(size_t(kPvrtcSide) * kPvrtcSide * 4, 1);
    std::vector<unsigned char> out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    decodedBytes(state, kPvrtcSide);
}

BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecodeAndUpload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadDecodedImage)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PvrLoadAndUpload, rgba8888, &g_pvrRGBA)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PvrLoadAndUpload, pvrtc4, &g_pvrPVRTC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PvrtcDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    {
        // The inner scope closes the window before SDL_Quit runs. The caches are purged inside it,
        // while the GL context still exists.
        bench::GLWindow window("texture bench");
        if (!window.isOpen()) {
            std::fprintf(stderr, "no GL context: %s\n", SDL_GetError());
            return 1;
        }
        Configuration::instance()->gatherGPUInfo();
        makeInputs();
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        ShaderCache::purge();
        Configuration::purge();
    }
    SDL_Quit();
    std::string command = "rm -rf " + kFolder;
    // The exit status reports whether the folder was removed. A skipped benchmark does not change
    // it.
    return std::system(command.c_str()) == 0 ? 0 : 1;
}
