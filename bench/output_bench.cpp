// Output encoders against libpng's one-core encoder on the same sheets, in one run.
//
// The figures that matter are ratios of times measured here together; the summary at the end
// prints them with the targets:
//   our 8-bit PNG        <= 0.6 x libpng's default encoding, file <= 1.01 x its size
//   our 16-bit PNG       <= 0.6 x libpng at the same settings,  file <= 1.01 x its size
//   the ZIP package      <= 1.3 x our 8-bit PNG encoding of the same sheet (of the composed
//                        image, and of the document with composing included)

#include <benchmark/benchmark.h>
#include <png.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/sheet_export.h"
#include "export/zip_package.h"
#include "imageio/png_encoder.h"
#include "model/sheet_document.h"
#include "render/compose.h"
#include "render/composed_rows.h"

namespace {

using namespace tl;

// MakeSheet sets this back to the same value before it draws anything, so the initial value only
// matters to code that draws before the first sheet is built.
std::uint32_t g_state = 12345;
std::uint32_t Next() {
    g_state = g_state * 1664525u + 1013904223u;
    return g_state >> 8;
}

// A sprite as icons tend to be: a disc with a soft edge (alpha 0 outside, partial on the rim)
// holding a gradient, flat colour or noisy texture.
RgbaImage MakeSprite(int w, int h) {
    RgbaImage image(w, h);
    // 0 is a gradient, 1 the flat base colour and 2 a noisy texture.
    const int kind = static_cast<int>(Next() % 3);
    // Braced initialisers are evaluated from left to right, so red, green and blue take their
    // draws in a fixed order. Each cast keeps the low eight bits.
    const Rgba base{static_cast<std::uint8_t>(Next()), static_cast<std::uint8_t>(Next()),
                    static_cast<std::uint8_t>(Next()), 255};
    // The centre is in pixel coordinates: 16 pixels run from 0 to 15, so it lies at 7.5, while the
    // radius is 8.
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    const double radius = std::min(w, h) / 2.0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Rgba p = base;
            if (kind == 0) {
                p.r = static_cast<std::uint8_t>(base.r + x * 2);
                p.g = static_cast<std::uint8_t>(base.g + y * 2);
            } else if (kind == 2) {
                // One draw supplies three separate 4-bit offsets of 0 to 15. Sums above 255 wrap
                // round in the casts.
                const std::uint32_t noise = Next();
                p.r = static_cast<std::uint8_t>(base.r + (noise & 15));
                p.g = static_cast<std::uint8_t>(base.g + ((noise >> 4) & 15));
                p.b = static_cast<std::uint8_t>(base.b + ((noise >> 8) & 15));
            }
            const double dx = x - cx, dy = y - cy;
            const double edge = radius - std::sqrt(dx * dx + dy * dy);
            // edge is the distance inwards from the rim. At 1 or more the pixel is opaque, at 0 or
            // less it is clear, and between them alpha scales with it: 0.5 gives 127. The colour
            // stays in place even under alpha 0.
            p.a = edge >= 1 ? 255 : edge <= 0 ? 0 : static_cast<std::uint8_t>(edge * 255);
            image.at(x, y) = p;
        }
    }
    return image;
}

// Sprites stacked in columns of the given width, each new one at the foot of the shortest
// column.
std::unique_ptr<SheetDocument> MakeSheet(int count, int minW, int maxW, int minH, int maxH, int columnWidth,
                                         int columns) {
    // The sheets are built on first use and share one generator. Starting again from the seed
    // makes each sheet the same whichever was asked for first, and whichever benchmarks are
    // selected.
    g_state = 12345;
    auto document = std::make_unique<SheetDocument>();
    document->Vertical = true;
    document->Pad = 0;
    document->Class = "sprite";
    std::vector<int> heights(static_cast<std::size_t>(columns), 0);
    for (int i = 0; i < count; ++i) {
        // The + 1 makes the upper bound reachable: for 16 to 128 the remainder is taken modulo
        // 113, giving 0 to 112.
        const int w = minW + static_cast<int>(Next() % static_cast<unsigned>(maxW - minW + 1));
        const int h = minH + static_cast<int>(Next() % static_cast<unsigned>(maxH - minH + 1));
        // min_element returns the first of equal heights, so ties go to the leftmost column; on
        // the large sheet the first four sprites open columns 0 to 3 in turn.
        const auto column = std::min_element(heights.begin(), heights.end()) - heights.begin();
        const int index =
            document->AddSprite(MakeSprite(w, h), "s" + std::to_string(i) + ".png", "s" + std::to_string(i));
        // The column's height so far is the new sprite's top edge, so sprites in a column touch
        // without overlapping. Columns stay apart only while maxW does not exceed columnWidth;
        // both callers pass the two equal.
        document->MoveSprite(index, static_cast<int>(column) * columnWidth, heights[std::size_t(column)]);
        heights[std::size_t(column)] += h;
    }
    // The sheet is as tall as its tallest column, which leaves shorter columns with empty space at
    // the foot.
    document->ResizeSheet(columnWidth * columns, *std::max_element(heights.begin(), heights.end()));
    return document;
}

// 2000 mixed sprites of 16 to 128 pixels stacked on a 128-wide sheet.
const SheetDocument& MixedSheet() {
    static const auto document = MakeSheet(2000, 16, 128, 16, 128, 128, 1);
    return *document;
}
const RgbaImage& MixedImage() {
    // Composed from the very document SheetOf returns, so benchmarks that take the image and those
    // that take the document work on the same pixels.
    static const RgbaImage image = ComposeSheet(MixedSheet());
    return image;
}
// 200 large sprites of 256 to 768 pixels in four 768-wide columns.
const SheetDocument& LargeSheet() {
    static const auto document = MakeSheet(200, 256, 768, 256, 768, 768, 4);
    return *document;
}
const RgbaImage& LargeImage() {
    static const RgbaImage image = ComposeSheet(LargeSheet());
    return image;
}

// Encodes into memory, so no disk time enters the libpng figures. A level of -1 is zlib's default,
// and a libpng error becomes an exception.
Bytes EncodeWithLibpng(const RgbaImage& image, int bitDepth, int level, bool filterNone) {
    // A fully opaque image is written as RGB with three samples a pixel; one pixel that is not
    // opaque makes the whole file RGBA.
    const bool alpha = !image.isFullyOpaque();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes out;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng failed");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            // The io pointer is the address of out given above, and libpng calls this for each
            // piece of the file in order, so appending rebuilds the file.
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, image.width(), image.height(), bitDepth,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, level);
    // Has to come before the first row is written. Otherwise libpng keeps its own choice of row
    // filters.
    if (filterNone) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    const int channels = alpha ? 4 : 3;
    const int bytesPerSample = bitDepth / 8;
    Bytes row(static_cast<std::size_t>(image.width()) * channels * bytesPerSample);
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* out8 = row.data();
        for (int x = 0; x < image.width(); ++x) {
            const Rgba p = image.at(x, y);
            const std::uint8_t samples[4] = {p.r, p.g, p.b, p.a};
            for (int c = 0; c < channels; ++c) {
                // At 16 bits the byte is written twice, which multiplies it by 257: 200 becomes
                // 51400, and 255 becomes 65535. Both halves are equal, so the byte order of the
                // samples does not matter.
                for (int b = 0; b < bytesPerSample; ++b) *out8++ = samples[c];
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU time of all threads per iteration: on a machine shared with other work the wall times
// of parallel code suffer more than this does.
class AllThreadsCpu {
public:
    explicit AllThreadsCpu(benchmark::State& state) : state_(state), start_(ProcessCpuSeconds()) {}
    // Runs when the block around the benchmark loop closes, so the loop has finished and
    // iterations() is final. The lower limit of 1 avoids dividing by zero when no iteration ran.
    ~AllThreadsCpu() {
        state_.counters["cpu_all_s"] =
            (ProcessCpuSeconds() - start_) /
            static_cast<double>(std::max<benchmark::IterationCount>(state_.iterations(), 1));
    }

private:
    benchmark::State& state_;
    double start_;
};

// The benchmarks' first argument selects the sheet: 0 is the mixed one and anything else the large
// one. Summary relies on the same numbers in the names it looks up.
const RgbaImage& ImageOf(int which) { return which == 0 ? MixedImage() : LargeImage(); }
const SheetDocument& SheetOf(int which) { return which == 0 ? MixedSheet() : LargeSheet(); }

void SetSize(benchmark::State& state, std::size_t bytes, const RgbaImage& image) {
    state.counters["file_bytes"] = static_cast<double>(bytes);
    // Counts four bytes a pixel even when the file holds only RGB, so rates compare across
    // encoders. The flag scales the value of one iteration by the iteration count before dividing
    // by time.
    state.counters["MB/s_raw"] =
        benchmark::Counter(static_cast<double>(image.pixelCount()) * 4,
                           benchmark::Counter::kIsIterationInvariantRate, benchmark::Counter::kIs1000);
}

void BM_Libpng8(benchmark::State& state) {
    const RgbaImage& image = ImageOf(static_cast<int>(state.range(0)));
    std::size_t size = 0;
    {
        // The inner block ends the processor time measurement before the counters below are filled
        // in.
        AllThreadsCpu cpu(state);
        for (auto _ : state) size = EncodeWithLibpng(image, 8, -1, false).size();
    }
    SetSize(state, size, image);
}
void BM_EncodePng(benchmark::State& state) {
    const RgbaImage& image = ImageOf(static_cast<int>(state.range(0)));
    std::size_t size = 0;
    {
        AllThreadsCpu cpu(state);
        for (auto _ : state) size = EncodePng(image).size();
    }
    SetSize(state, size, image);
}
// The same form straight from the document: the sheet composed band by band while it is encoded.
void BM_EncodeSheetPng(benchmark::State& state) {
    const SheetDocument& sheet = SheetOf(static_cast<int>(state.range(0)));
    std::size_t size = 0;
    {
        AllThreadsCpu cpu(state);
        for (auto _ : state) {
            // Reset for each iteration, so the counter reports the size of one file and not the
            // sum over all of them.
            size = 0;
            // The callback counts the pieces and drops them, so this benchmark never gathers the
            // encoded file into one buffer.
            EncodePng(ComposedSheetRows(sheet), [&size](ByteView piece) { size += piece.size(); });
        }
    }
    // SetSize is not used because it needs a composed image for its pixel count, and this path
    // does not hold one.
    state.counters["file_bytes"] = static_cast<double>(size);
}
void BM_Libpng16(benchmark::State& state) {
    const RgbaImage& image = ImageOf(static_cast<int>(state.range(0)));
    std::size_t size = 0;
    {
        AllThreadsCpu cpu(state);
        for (auto _ : state)
            size = EncodeWithLibpng(image, 16, static_cast<int>(state.range(1)), true).size();
    }
    SetSize(state, size, image);
}
void BM_EncodePngExport(benchmark::State& state) {
    const RgbaImage& image = ImageOf(static_cast<int>(state.range(0)));
    std::size_t size = 0;
    {
        AllThreadsCpu cpu(state);
        for (auto _ : state) size = EncodePngExport(image, static_cast<int>(state.range(1))).size();
    }
    SetSize(state, size, image);
}

// The process id keeps simultaneous runs apart; name is appended directly and so has to bring its
// own dot and extension.
std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("tl-output-bench-" + std::to_string(::getpid()) + name))
        .string();
}

void BM_WriteZipPackage(benchmark::State& state) {
    const SheetDocument& sheet = SheetOf(static_cast<int>(state.range(0)));
    const std::string path = TempPath(".zip");
    {
        AllThreadsCpu cpu(state);
        for (auto _ : state) {
            // Each iteration starts with no file at the path, and removing the old one is left out
            // of the wall time. The process clock read by AllThreadsCpu keeps running through the
            // pause.
            state.PauseTiming();
            std::filesystem::remove(path);
            state.ResumeTiming();
            WriteZipPackage(sheet, path);
        }
    }
    // The size is that of the last iteration's file, so it has to be read before the file is
    // removed.
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

void BM_ExportSheetJpeg(benchmark::State& state) {
    const SheetDocument& sheet = SheetOf(static_cast<int>(state.range(0)));
    const std::string path = TempPath(".jpg");
    // Each iteration writes to the same path without removing the previous file, unlike the ZIP
    // benchmark.
    for (auto _ : state) ExportSheetJpeg(sheet, path, 95, Rgba{255, 255, 255, 255});
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

void BM_ExportSheetBmp(benchmark::State& state) {
    const SheetDocument& sheet = SheetOf(static_cast<int>(state.range(0)));
    const std::string path = TempPath(".bmp");
    for (auto _ : state) ExportSheetBmp(sheet, path, 95, Rgba{255, 255, 255, 255});
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

// Each Arg becomes part of the name, as in "BM_Libpng8/0", and Summary looks results up by it.
// Changing the arguments here means changing the names there.
BENCHMARK(BM_Libpng8)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_EncodePng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_EncodeSheetPng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
// Only the mixed sheet at the default level is run; its partner in the summary is
// BM_EncodePngExport with the same arguments.
BENCHMARK(BM_Libpng16)->Args({0, -1})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
// Levels 1 and 9 show up in the console table only, as Summary compares just the run at level -1.
BENCHMARK(BM_EncodePngExport)
    ->Args({0, -1})
    ->Args({0, 1})
    ->Args({0, 9})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);
BENCHMARK(BM_WriteZipPackage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
// JPEG stops at 65500 pixels a side, so the flattened exports run on the large sheet.
BENCHMARK(BM_ExportSheetJpeg)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportSheetBmp)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps every run's time and counters so that the summary can compare them.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregates are skipped, and a repeated benchmark overwrites its earlier entry, so
            // with repetitions the summary shows the last one.
            if (run.run_type != Run::RT_Iteration) continue;
            std::string name = run.benchmark_name();
            // "BM_EncodePng/0/min_time:2.000/real_time" is cut to "BM_EncodePng/0". The second cut
            // serves benchmarks registered without MinTime, such as the JPEG export. When a suffix
            // is absent, find returns npos and the name stays whole.
            name = name.substr(0, name.find("/min_time"));
            name = name.substr(0, name.find("/real_time"));
            auto& seen = results_[name];
            // The adjusted time is per iteration in milliseconds, the unit every benchmark here
            // registers, so this stores seconds.
            seen.seconds = run.GetAdjustedRealTime() / 1000.0;
            // The JPEG and BMP exports do not set this counter; their cpu stays 0, which Compare
            // takes as not measured.
            auto cpu = run.counters.find("cpu_all_s");
            if (cpu != run.counters.end()) seen.cpu = cpu->second.value;
            auto bytes = run.counters.find("file_bytes");
            if (bytes != run.counters.end()) seen.bytes = bytes->second.value;
        }
    }

    void Summary() const {
        std::printf("\nSummary (ratios of times and sizes from this run):\n");
        for (const char* sheet : {"0", "1"}) {
            Compare("8-bit PNG, ours / libpng", "BM_EncodePng/" + std::string(sheet),
                    "BM_Libpng8/" + std::string(sheet), 0.6, 1.01);
            // A size target of 0 leaves the size out of the comparison, so ZIP packages are judged
            // by time alone.
            Compare("ZIP package / our 8-bit PNG", "BM_WriteZipPackage/" + std::string(sheet),
                    "BM_EncodePng/" + std::string(sheet), 1.3, 0);
            Compare("ZIP package / same, composing", "BM_WriteZipPackage/" + std::string(sheet),
                    "BM_EncodeSheetPng/" + std::string(sheet), 1.3, 0);
        }
        Compare("16-bit PNG, ours / libpng", "BM_EncodePngExport/0/-1", "BM_Libpng16/0/-1", 0.6, 1.01);
    }

private:
    struct Seen {
        double seconds = 0;
        double bytes = 0;
        double cpu = 0;
    };
    void Compare(const char* label, const std::string& ours, const std::string& theirs, double timeTarget,
                 double sizeTarget) const {
        auto a = results_.find(ours), b = results_.find(theirs);
        // A filter may have left out either side; the line is then dropped without a message.
        if (a == results_.end() || b == results_.end()) return;
        const double timeRatio = a->second.seconds / b->second.seconds;
        std::printf("  %-30s %-28s time %.3f s / %.3f s = %.2f (target <= %.2f) %s", label, ours.c_str(),
                    a->second.seconds, b->second.seconds, timeRatio, timeTarget,
                    timeRatio <= timeTarget ? "ok" : "MISSED");
        if (a->second.cpu > 0 && b->second.cpu > 0) {
            std::printf(", CPU of all threads %.3f s / %.3f s = %.2f", a->second.cpu, b->second.cpu,
                        a->second.cpu / b->second.cpu);
        }
        if (sizeTarget > 0) {
            const double sizeRatio = a->second.bytes / b->second.bytes;
            std::printf(", size %.0f / %.0f = %.4f (target <= %.2f) %s", a->second.bytes, b->second.bytes,
                        sizeRatio, sizeTarget, sizeRatio <= sizeTarget ? "ok" : "MISSED");
        }
        std::printf("\n");
    }
    std::map<std::string, Seen> results_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Asking for the sizes builds and composes both sheets here, before any benchmark runs, so
    // none of them pays for it inside its timed loop.
    std::printf("mixed sheet %d x %d, large sheet %d x %d\n", MixedImage().width(), MixedImage().height(),
                LargeImage().width(), LargeImage().height());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Summary();
    benchmark::Shutdown();
    return 0;
}
