// Adding 1000 small PNG icons as sprites, against bare libpng decoding the same files, in one run.
//
// Target: Add Sprite Layer's core (AddSpritesFromFiles with LoadImageFile, which also places every
// sprite and grows the sheet) takes at most 1.3 x the time libpng alone needs to decode the
// files into memory. The summary at the end prints the ratio.

#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "imageio/image_decoder.h"
#include "model/add_sprites.h"
#include "model/sheet_document.h"

namespace {

// Both benchmarks handle this many files in each iteration, so it also turns iterations into items
// processed and is the sprite count a full load must reach.
constexpr int kIconCount = 1000;

// One fixed-seed sequence feeds every size and pixel, so adding or moving a single draw changes
// all the icons that follow it.
std::uint32_t g_state = 2024;
std::uint32_t Next() {
    g_state = g_state * 1664525u + 1013904223u;
    // The low bits of such a generator have short periods (the lowest one just alternates), so
    // eight are dropped, leaving values from 0 to 2^24 - 1.
    return g_state >> 8;
}

// Icon-like pixels: a gradient disc on a transparent ground with a little noise.
std::vector<std::uint8_t> IconPixels(int w, int h) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    const int r0 = static_cast<int>(Next() % 256), g0 = static_cast<int>(Next() % 256);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * w + x) * 4];
            // Doubled coordinates keep the centre exact for even sides: w = 16 gives dx from -15
            // to 15 in steps of 2. With h = 16 the limit below is 256, so the corner (225 + 225 =
            // 450) is outside and (8, 0), at 1 + 225 = 226, is inside.
            const int dx = 2 * x - w + 1, dy = 2 * y - h + 1;
            const bool inside = dx * dx + dy * dy <= w * h;
            p[0] = static_cast<std::uint8_t>(r0 + x * 5);
            p[1] = static_cast<std::uint8_t>(g0 + y * 5);
            // Noise is drawn for transparent pixels too, so an icon uses up the same number of
            // draws whatever the shape of its disc.
            p[2] = static_cast<std::uint8_t>(Next() & 31);
            p[3] = inside ? 255 : 0;
        }
    }
    return pixels;
}

void WritePng(const std::string& path, int w, int h, const std::vector<std::uint8_t>& pixels) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot create " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler given, libpng reports an error by jumping back here, so this has to be
    // set before the calls below. The branch frees the structures and closes the file before
    // throwing.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        throw std::runtime_error("cannot write " + path);
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        png_write_row(png, const_cast<png_bytep>(&pixels[static_cast<std::size_t>(y) * w * 4]));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// The icons, written once per run into a temporary folder that is removed at exit.
class IconFolder {
public:
    // The process id in the folder name keeps runs going on at the same time from overwriting each
    // other's icons.
    IconFolder() {
        folder_ = std::filesystem::temp_directory_path() / ("tl-load-icons-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        for (int i = 0; i < kIconCount; ++i) {
            // The remainder is 0 to 16, so each side is 16 to 32 inclusive, and the two are drawn
            // separately.
            const int w = 16 + static_cast<int>(Next() % 17), h = 16 + static_cast<int>(Next() % 17);
            const std::string path = (folder_ / ("icon" + std::to_string(i) + ".png")).string();
            WritePng(path, w, h, IconPixels(w, h));
            paths_.push_back(path);
        }
    }
    // The error_code overload reports a failed removal without throwing; an exception leaving a
    // destructor would end the program.
    ~IconFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::vector<std::string>& paths() const { return paths_; }

private:
    std::filesystem::path folder_;
    std::vector<std::string> paths_;
};

// The first call writes the files and later calls return the same object. main makes that first
// call before any benchmark starts, which keeps the writing out of the timings.
const IconFolder& Icons() {
    static const IconFolder icons;
    return icons;
}

// libpng's classic interface reading one RGBA file straight from disk into memory: the floor.
bool DecodeWithLibpng(const std::string& path, std::vector<std::uint8_t>& pixels) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Declared ahead of setjmp so that it still exists after a jump back and is destroyed normally
    // on the error return.
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    pixels.resize(static_cast<std::size_t>(w) * h * 4);
    rows.resize(h);
    // The row pointers are taken only after the resize, which may move the buffer.
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = &pixels[static_cast<std::size_t>(y) * w * 4];
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

void BM_AddSpritesFromFiles(benchmark::State& state) {
    const std::vector<std::string>& paths = Icons().paths();
    for (auto _ : state) {
        // A new document for each iteration makes the count below start from zero.
        tl::SheetDocument document;
        tl::AddSpritesFromFiles(document, paths, tl::LoadImageFile);
        if (document.SpriteCount() != kIconCount) state.SkipWithError("not every icon was added");
        benchmark::DoNotOptimize(document);
    }
    state.SetItemsProcessed(state.iterations() * kIconCount);
}

void BM_BareLibpng(benchmark::State& state) {
    const std::vector<std::string>& paths = Icons().paths();
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const std::string& path : paths) {
            // A new buffer for each file puts one allocation per image into the baseline.
            std::vector<std::uint8_t> pixels;
            if (!DecodeWithLibpng(path, pixels)) state.SkipWithError("libpng failed");
            bytes += pixels.size();
            benchmark::DoNotOptimize(pixels.data());
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kIconCount);
}

BENCHMARK(BM_BareLibpng)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_AddSpritesFromFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // With --benchmark_repetitions the median of the repetitions is compared, otherwise the one run.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Each assignment below replaces the last one, and the library reports aggregates
            // after their repetitions, so the median is what remains.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || median) {
                // Adjusted times are per iteration in the registered unit, milliseconds, hence the
                // division. function_name leaves out suffixes such as "/real_time", so Summary can
                // look up bare names.
                seconds_[run.run_name.function_name] = {run.GetAdjustedRealTime() / 1000.0,
                                                        run.GetAdjustedCPUTime() / 1000.0};
            }
        }
    }
    // Wall time is the target; processor time is printed too, being steadier on a busy machine.
    void Summary() const {
        const Times ours = Seconds("BM_AddSpritesFromFiles"), floor = Seconds("BM_BareLibpng");
        // A benchmark left out by a filter has zero times; returning here avoids dividing by them.
        if (ours.wall <= 0 || floor.wall <= 0) return;
        const double ratio = ours.wall / floor.wall;
        std::printf(
            "\nSummary: %d icons, AddSpritesFromFiles %.2f ms / bare libpng %.2f ms = %.2f (target <= 1.30) "
            "%s;\n"
            "         processor time %.2f ms / %.2f ms = %.2f\n",
            kIconCount, ours.wall * 1000, floor.wall * 1000, ratio, ratio <= 1.3 ? "ok" : "MISSED",
            ours.cpu * 1000, floor.cpu * 1000, ours.cpu / floor.cpu);
    }

private:
    struct Times {
        double wall = 0;
        double cpu = 0;
    };
    Times Seconds(const std::string& benchmark) const {
        auto found = seconds_.find(benchmark);
        return found == seconds_.end() ? Times{} : found->second;
    }
    std::map<std::string, Times> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Icons();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Summary();
    benchmark::Shutdown();
    return 0;
}
