// Packing figures, all from one run: sheet area and fill for every layout on sets shaped like
// the peer corpora, each MaxRects fit rule alone against all of them, the cost of packing
// against the cost of decoding the same number of PNGs, how the free-rectangle list grows,
// and the fill with a tenth of the sprites pinned. Only sizes matter for packing; the PNGs
// exist only to time decoding.
//
// Targets: maxrects within 2 % of the best rule run alone; packing 2000 sprites <= 25 % of
// decoding them and 10,000 <= decoding them; fill with 10 % pinned within 5 % of no pins.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "imageio/image_decoder.h"
#include "imageio/png_encoder.h"
#include "model/max_rects_bin.h"
#include "model/packer.h"
#include "platform/parallel.h"

#ifdef TL_HAVE_STB_RECT_PACK
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>
#endif

namespace tl {
namespace {

// A fixed generator, so that every machine packs the same sizes.
struct Lcg {
    std::uint32_t state;
    std::uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int Between(int low, int high) { return low + int(Next() % std::uint32_t(high - low + 1)); }
};

PackInput Input(const std::vector<std::pair<int, int>>& sizes, int pad) {
    PackInput input;
    input.pad = pad;
    for (const auto& [w, h] : sizes) input.sprites.push_back({"", w, h});
    return input;
}

std::vector<std::pair<int, int>> Sizes(int count, int low, int high, std::uint32_t seed) {
    Lcg random{seed};
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < count; ++i) {
        const int w = random.Between(low, high);
        sizes.emplace_back(w, random.Between(low, high));
    }
    return sizes;
}

// Square icons of the usual sizes, small ones far more common than large ones.
std::vector<std::pair<int, int>> MixedIcons(int count) {
    const std::pair<int, int> sideWeights[] = {{16, 30}, {24, 20}, {32, 20}, {48, 12},
                                               {64, 10}, {96, 4},  {128, 3}, {256, 1}};
    Lcg random{798};
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < count; ++i) {
        int pick = random.Between(0, 99);
        int side = 512;
        for (const auto& [s, weight] : sideWeights) {
            if (pick < weight) {
                side = s;
                break;
            }
            pick -= weight;
        }
        sizes.emplace_back(side, side);
    }
    return sizes;
}

struct Corpus {
    const char* name;
    PackInput input;
};

const std::vector<Corpus>& Corpora() {
    static const std::vector<Corpus> corpora = [] {
        std::vector<Corpus> c;
        c.push_back({"icons1000_16px", Input(std::vector<std::pair<int, int>>(1000, {16, 16}), 0)});
        c.push_back({"mixed2000_16-128", Input(Sizes(2000, 16, 128, 2000), 0)});
        c.push_back({"large200_200-400", Input(Sizes(200, 200, 400, 200), 0)});
        c.push_back({"icons798_16-512_pad2", Input(MixedIcons(798), 2)});
        c.push_back({"random300_8-128_pad2", Input(Sizes(300, 8, 128, 300), 2)});
        return c;
    }();
    return corpora;
}

// The large set needs about 18 megapixels: every layout gets room for it.
PackOptions Options(PackLayout layout) {
    PackOptions options;
    options.layout = layout;
    options.maxSide = 8192;
    return options;
}

void Report(benchmark::State& state, const PackResult& r) {
    state.counters["sheet_w"] = r.sheetWidth;
    state.counters["sheet_h"] = r.sheetHeight;
    state.counters["area_kpx"] = double(r.sheetWidth) * r.sheetHeight / 1000.0;
    state.counters["fill"] = r.fill;
}

void BM_Layout(benchmark::State& state, int corpus, PackLayout layout, PackOrder order) {
    const Corpus& c = Corpora()[std::size_t(corpus)];
    PackInput input = c.input;
    input.sheetWidth = input.sheetHeight = 512;
    PackOptions options = Options(layout);
    options.order = order;
    PackResult r;
    for (auto _ : state) r = ComputePacking(input, options);
    Report(state, r);
}

void BM_FitRuleAlone(benchmark::State& state, int corpus, FitRule rule) {
    const PackInput& input = Corpora()[std::size_t(corpus)].input;
    PackResult r;
    for (auto _ : state) r = ComputeMaxRectsPacking(input, Options(PackLayout::MaxRects), {rule});
    Report(state, r);
}

// Pinned sprites at scattered spots of a sheet the size an unpinned packing needs, none over
// another; the rest packed around them.
void BM_TenthPinned(benchmark::State& state, int corpus) {
    PackInput input = Corpora()[std::size_t(corpus)].input;
    const PackResult free = ComputePacking(input, Options(PackLayout::MaxRects));
    Lcg random{10};
    std::vector<PackRect> taken;
    for (std::size_t i = 0; i < input.sprites.size(); i += 10) {
        PackSprite& s = input.sprites[i];
        for (int attempt = 0; attempt < 1000; ++attempt) {
            const PackRect spot{random.Between(0, free.sheetWidth - s.width),
                                random.Between(0, free.sheetHeight - s.height), s.width + input.pad,
                                s.height + input.pad};
            bool clear = true;
            for (const PackRect& t : taken) clear = clear && !t.overlaps(spot);
            if (!clear) continue;
            taken.push_back(spot);
            s.pinned = true;
            s.x = std::int32_t(spot.x);
            s.y = std::int32_t(spot.y);
            break;
        }
    }
    PackResult r;
    for (auto _ : state) r = ComputePacking(input, Options(PackLayout::MaxRects));
    Report(state, r);
    state.counters["pinned"] = double(taken.size());
    state.counters["fill_without_pins"] = free.fill;
    state.counters["fill_ratio"] = r.fill / free.fill;
}

#ifdef TL_HAVE_STB_RECT_PACK
// An independent packer for reference: its skyline packing (which sorts by height itself)
// at a range of widths, keeping the smallest sheet, as ours does.
void BM_StbRectPack(benchmark::State& state, int corpus) {
    const PackInput& input = Corpora()[std::size_t(corpus)].input;
    std::int64_t area = 0;
    for (const PackSprite& s : input.sprites)
        area += std::int64_t(s.width + input.pad) * (s.height + input.pad);
    std::int64_t bestW = 0, bestH = 0;
    for (auto _ : state) {
        bestW = bestH = 0;
        for (double f : {0.7, 0.76, 0.82, 0.9, 1.0, 1.1, 1.2}) {
            const int binW = int(std::ceil(std::sqrt(double(area)) * f)), binH = 8192 + input.pad;
            std::vector<stbrp_node> nodes(static_cast<std::size_t>(binW));
            stbrp_context context;
            stbrp_init_target(&context, binW, binH, nodes.data(), binW);
            std::vector<stbrp_rect> rects;
            for (const PackSprite& s : input.sprites) {
                rects.push_back(
                    stbrp_rect{int(rects.size()), s.width + input.pad, s.height + input.pad, 0, 0, 0});
            }
            if (!stbrp_pack_rects(&context, rects.data(), int(rects.size()))) continue;
            std::int64_t w = 0, h = 0;
            for (const stbrp_rect& r : rects) {
                w = std::max<std::int64_t>(w, r.x + r.w - input.pad);
                h = std::max<std::int64_t>(h, r.y + r.h - input.pad);
            }
            if (bestW == 0 || w * h < bestW * bestH) {
                bestW = w;
                bestH = h;
            }
        }
    }
    state.counters["sheet_w"] = double(bestW);
    state.counters["sheet_h"] = double(bestH);
    state.counters["area_kpx"] = double(bestW) * double(bestH) / 1000.0;
    state.counters["fill"] = double(area) / (double(bestW) * double(bestH));
}
#endif

// Picture-like pixels for the decode timing: a gradient with noise, clear corners.
std::vector<Bytes> EncodedImages(const std::vector<std::pair<int, int>>& sizes) {
    std::vector<Bytes> files(sizes.size());
    ParallelFor(sizes.size(), [&](std::size_t i) {
        const auto [w, h] = sizes[i];
        Lcg random{std::uint32_t(i)};
        RgbaImage image(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int dx = 2 * x - w + 1, dy = 2 * y - h + 1;
                const bool inside = std::int64_t(dx) * dx + std::int64_t(dy) * dy <= std::int64_t(w) * h;
                image.at(x, y) = Rgba{std::uint8_t(x * 3), std::uint8_t(y * 2),
                                      std::uint8_t(random.Next() & 15), std::uint8_t(inside ? 255 : 0)};
            }
        }
        files[i] = EncodePng(image);
    });
    return files;
}

// Decoded on every core, as the command-line tool does.
void BM_Decode(benchmark::State& state) {
    const auto sizes = Sizes(int(state.range(0)), 16, 128, std::uint32_t(state.range(0)));
    const std::vector<Bytes> files = EncodedImages(sizes);
    for (auto _ : state) {
        ParallelFor(files.size(),
                    [&](std::size_t i) { benchmark::DoNotOptimize(DecodeImage(files[i], "x.png")); });
    }
}

void BM_PackMaxRects(benchmark::State& state) {
    const PackInput input = Input(Sizes(int(state.range(0)), 16, 128, std::uint32_t(state.range(0))), 0);
    PackResult r;
    for (auto _ : state) r = ComputePacking(input, Options(PackLayout::MaxRects));
    Report(state, r);
}

// One MaxRects bin, one rule, a fixed width and a quarter more height than the area needs (a
// closed sheet, as the packer gives contact point): the cost per sprite and the free
// rectangles kept.
void BM_FreeRectangles(benchmark::State& state) {
    const auto sizes = Sizes(int(state.range(0)), 16, 128, 77);
    std::int64_t area = 0;
    for (const auto& [w, h] : sizes) area += std::int64_t(w) * h;
    const auto width = std::int64_t(1.1 * std::sqrt(double(area)));
    std::size_t most = 0, total = 0;
    for (auto _ : state) {
        MaxRectsBin bin(width, area * 5 / 4 / width);
        bin.SetSmallestToCome(16, 16);
        most = total = 0;
        for (const auto& [w, h] : sizes) {
            bin.Insert(w, h, FitRule(state.range(1)));
            most = std::max(most, bin.FreeRects().size());
            total += bin.FreeRects().size();
        }
    }
    state.counters["free_max"] = double(most);
    state.counters["free_avg"] = double(total) / double(sizes.size());
    state.counters["ns_per_sprite"] = benchmark::Counter(
        double(sizes.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void RegisterAll() {
    const std::pair<PackLayout, const char*> layouts[] = {{PackLayout::Column, "column"},
                                                          {PackLayout::Row, "row"},
                                                          {PackLayout::Shelf, "shelf"},
                                                          {PackLayout::MaxRects, "maxrects"}};
    const std::pair<FitRule, const char*> rules[] = {{FitRule::BestShortSide, "short_side"},
                                                     {FitRule::BestArea, "area"},
                                                     {FitRule::BottomLeft, "bottom_left"},
                                                     {FitRule::ContactPoint, "contact"}};
    for (int c = 0; c < int(Corpora().size()); ++c) {
        const std::string corpus = Corpora()[std::size_t(c)].name;
        for (const auto& [layout, name] : layouts) {
            benchmark::RegisterBenchmark(("Layout/" + corpus + "/" + name).c_str(), BM_Layout, c, layout,
                                         PackOrder::AsListed)
                ->Unit(benchmark::kMillisecond);
        }
        // Shelves are meant for sprites sorted by height.
        benchmark::RegisterBenchmark(("Layout/" + corpus + "/shelf_by_height").c_str(), BM_Layout, c,
                                     PackLayout::Shelf, PackOrder::Height)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Layout/" + corpus + "/maxrects_by_area").c_str(), BM_Layout, c,
                                     PackLayout::MaxRects, PackOrder::Area)
            ->Unit(benchmark::kMillisecond);
        for (const auto& [rule, name] : rules) {
            benchmark::RegisterBenchmark(("RuleAlone/" + corpus + "/" + name).c_str(), BM_FitRuleAlone, c,
                                         rule)
                ->Unit(benchmark::kMillisecond);
        }
#ifdef TL_HAVE_STB_RECT_PACK
        benchmark::RegisterBenchmark(("StbRectPack/" + corpus).c_str(), BM_StbRectPack, c)
            ->Unit(benchmark::kMillisecond);
#endif
        benchmark::RegisterBenchmark(("TenthPinned/" + corpus).c_str(), BM_TenthPinned, c)
            ->Unit(benchmark::kMillisecond);
    }
    // Both use every core, and the machine may be shared: the CPU time of the whole process
    // is the fair measure of the two.
    benchmark::RegisterBenchmark("Decode", BM_Decode)
        ->Arg(2000)
        ->Arg(10000)
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PackMaxRects", BM_PackMaxRects)
        ->Arg(2000)
        ->Arg(10000)
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond);
    auto* growth = benchmark::RegisterBenchmark("FreeRectangles", BM_FreeRectangles);
    for (int n : {1000, 2000, 4000, 8000, 16000}) {
        for (int rule = 0; rule < 4; ++rule) growth->Args({n, rule});
    }
    growth->Unit(benchmark::kMillisecond);
}

}  // namespace
}  // namespace tl

int main(int argc, char** argv) {
    tl::RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
