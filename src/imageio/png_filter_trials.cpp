#include "imageio/png_filter_trials.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "base/error.h"
#include "compress/libdeflate_compressor.h"
#include "compress/parallel_deflate.h"
#include "imageio/png_row_filter.h"
#include "platform/parallel.h"

namespace tl {
namespace {

constexpr int kFilterCount = 5;
// The five fixed filters, then the adaptive heuristic, then the choice by compressed size.
constexpr int kAdaptive = kFilterCount;
constexpr int kBySize = kFilterCount + 1;
constexpr int kStrategyCount = kFilterCount + 2;

// Strategies are compared on a sample, every sampleStride-th run of kSampleRows rows,
// deflated at kScreenLevel; the winner is deflated whole by the compressor that packs a
// sparser sample best (below), as a rule libdeflate at kFinalLevel, the strongest level that
// keeps its speed: levels 10 to 12 search harder at a quarter of the speed or less, and on
// truecolour sheets they seldom do better.
constexpr int kScreenLevel = 5;
constexpr int kFinalLevel = 9;
constexpr int kSampleRows = 128;
// The sample is every 8th run on tall images; shorter ones keep at least kMinSampleRuns runs.
constexpr int kMaxSampleStride = 8;
constexpr int kMinSampleRuns = 4;
// The compressors are compared on a sparser sample: zlib's strongest level is slow.
constexpr int kCompressorSampleFactor = 4;

// The choice by compressed size deflates each candidate after up to kWindowBytes of the data
// chosen before it in its band of kSampleRows rows (each band on its own, so that bands can be
// chosen in parallel, and only the sample's bands unless the choice wins the screening). A
// libdeflate call costs some microseconds however short its input, so on tall images rows are
// chosen in groups, each group's filter together: about kMaxGroups groups in all.
constexpr std::size_t kWindowBytes = 1024;
constexpr int kMaxGroups = 1024;
constexpr int kBySizeLevel = 1;
// The adaptive heuristic runs in bands of this many rows, in parallel.
constexpr int kAdaptiveRows = 1024;

using RowFilters = std::vector<std::uint8_t>;

class Filterer {
public:
    explicit Filterer(const UnfilteredRows& rows) : rows_(rows), zeros_(rows.rowBytes, 0) {}

    const std::uint8_t* row(int y) const {
        return rows_.bytes.data() + static_cast<std::size_t>(y) * rows_.rowBytes;
    }
    const std::uint8_t* above(int y) const { return y > 0 ? row(y - 1) : zeros_.data(); }
    std::size_t stride() const { return rows_.rowBytes + 1; }

    // Writes the filter byte and filtered row y (stride() bytes).
    void filter(int y, int filter, std::uint8_t* out) const {
        FilterRow(filter, row(y), above(y), rows_.rowBytes, rows_.filterBytesPerPixel, out);
    }
    int adaptiveChoice(int y, std::uint8_t* scratch) const {
        FilterRowAdaptive(row(y), above(y), rows_.rowBytes, rows_.filterBytesPerPixel, scratch);
        return scratch[0];
    }

    void filterRows(int first, int end, int filter, std::uint8_t* out) const {
        for (int y = first; y < end; ++y, out += stride()) this->filter(y, filter, out);
    }

    // Every runStride-th run of kSampleRows rows filtered as filters says: a sample, or with
    // runStride 1 the whole image data.
    Bytes filterRuns(const RowFilters& filters, int runStride) const {
        Bytes out;
        for (int first = 0; first < rows_.height; first += kSampleRows * runStride) {
            const int end = std::min(rows_.height, first + kSampleRows);
            std::size_t at = out.size();
            out.resize(at + stride() * static_cast<std::size_t>(end - first));
            for (int y = first; y < end; ++y, at += stride()) {
                filter(y, filters[static_cast<std::size_t>(y)], out.data() + at);
            }
        }
        return out;
    }

    // Chooses the filter of rows [first, end), groupRows at a time, greedily by the deflated
    // size of each candidate group after the window of rows chosen before it.
    void chooseBySize(int first, int end, int groupRows, RowFilters& filters) const {
        LibdeflateCompressor deflater(kBySizeLevel);
        Bytes window;
        for (int group = first; group < end; group += groupRows) {
            const int groupEnd = std::min(end, group + groupRows);
            const std::size_t keep = std::min(window.size(), kWindowBytes);
            window.erase(window.begin(), window.end() - static_cast<std::ptrdiff_t>(keep));
            const std::size_t base = window.size();
            window.resize(base + stride() * static_cast<std::size_t>(groupEnd - group));
            int best = 0;
            std::size_t bestSize = SIZE_MAX;
            for (int f = 0; f < kFilterCount; ++f) {
                filterRows(group, groupEnd, f, window.data() + base);
                const std::size_t size = deflater.rawSize(window);
                if (size < bestSize) {
                    bestSize = size;
                    best = f;
                }
            }
            filterRows(group, groupEnd, best, window.data() + base);
            std::fill(filters.begin() + group, filters.begin() + groupEnd, static_cast<std::uint8_t>(best));
        }
    }

private:
    const UnfilteredRows& rows_;
    Bytes zeros_;
};

// The compressors the winning strategy's sample is tried with, fastest first: libdeflate wins
// on most sheets; zlib's lazier matching wins on some with long runs of one colour, and its
// filtered strategy, which prefers literals to short matches, on noisy ones; libdeflate's
// near-optimal parsing (its level 10, some four times slower) wins by a tenth on dithered
// palette images, and is tried only on forms of at most a byte a pixel, where the data is
// small. A slower one must pack the sample kSlowerGain tighter to be chosen.
enum class Compressor { Libdeflate, Zlib, ZlibFiltered, LibdeflateOptimal };
constexpr std::array kCompressors = {Compressor::Libdeflate, Compressor::Zlib, Compressor::ZlibFiltered,
                                     Compressor::LibdeflateOptimal};
constexpr double kSlowerGain = 0.01;
constexpr int kOptimalLevel = 10;
// The stream is compressed in bands of this many pixels on all cores: each cut costs a new
// Huffman table, a few dozen bytes, so there are only as many as it takes to keep the cores busy.
constexpr std::size_t kFinalBandPixels = 256 * 1024;

Bytes Compress(Compressor compressor, ByteView data, std::size_t bandBytes) {
    DeflateJob job;
    job.size = data.size();
    job.fill = [data](std::uint64_t begin, std::uint64_t end, std::uint8_t* out) {
        std::copy(data.begin() + static_cast<std::ptrdiff_t>(begin),
                  data.begin() + static_cast<std::ptrdiff_t>(end), out);
    };
    job.blockBytes = bandBytes;
    switch (compressor) {
        case Compressor::Zlib:
        case Compressor::ZlibFiltered:
            // zlib's strongest settings.
            job.level = 9;
            job.memoryLevel = 9;
            job.strategy =
                compressor == Compressor::Zlib ? DeflateStrategy::Default : DeflateStrategy::Filtered;
            break;
        case Compressor::LibdeflateOptimal:
        case Compressor::Libdeflate:
            job.engine = DeflateEngine::Libdeflate;
            job.level = compressor == Compressor::Libdeflate ? kFinalLevel : kOptimalLevel;
            break;
    }
    return ParallelZlibStream(std::move(job));
}

// The filters chosen by size for the bands of kSampleRows rows that are in the sample (or, with
// sampleBands false, for all the others), each band on its own and in parallel.
void ChooseBySize(const Filterer& filterer, int height, int sampleStride, bool sampleBands,
                  RowFilters& filters) {
    const int groupRows = std::clamp(height / kMaxGroups, 1, kSampleRows);
    std::vector<int> bands;
    for (int band = 0; band * kSampleRows < height; ++band) {
        if ((band % sampleStride == 0) == sampleBands) bands.push_back(band);
    }
    ParallelFor(bands.size(), [&](std::size_t i) {
        const int first = bands[i] * kSampleRows;
        filterer.chooseBySize(first, std::min(height, first + kSampleRows), groupRows, filters);
    });
}

// The row filters of every strategy; those chosen by size only for the sample.
std::array<RowFilters, kStrategyCount> ChooseFilters(const Filterer& filterer, int height, int sampleStride) {
    std::array<RowFilters, kStrategyCount> filters;
    for (int f = 0; f < kStrategyCount; ++f) {
        filters[f].assign(static_cast<std::size_t>(height), static_cast<std::uint8_t>(f));
    }
    const std::size_t adaptiveTasks = static_cast<std::size_t>((height + kAdaptiveRows - 1) / kAdaptiveRows);
    ParallelFor(adaptiveTasks, [&](std::size_t task) {
        Bytes scratch(filterer.stride());
        const int first = static_cast<int>(task) * kAdaptiveRows;
        for (int y = first; y < std::min(height, first + kAdaptiveRows); ++y) {
            filters[kAdaptive][static_cast<std::size_t>(y)] =
                static_cast<std::uint8_t>(filterer.adaptiveChoice(y, scratch.data()));
        }
    });
    ChooseBySize(filterer, height, sampleStride, true, filters[kBySize]);
    return filters;
}

}  // namespace

Bytes SmallestFilteredStream(const UnfilteredRows& rows, ProgressSpan progress) {
    const Filterer filterer(rows);
    const int runs = (rows.height + kSampleRows - 1) / kSampleRows;
    const int sampleStride = std::clamp(runs / kMinSampleRuns, 1, kMaxSampleStride);
    auto filters = ChooseFilters(filterer, rows.height, sampleStride);
    progress.Reach(0.15);

    // The screening trials run side by side; each one that ends moves the progress on.
    std::array<std::size_t, kStrategyCount> screened{};
    std::atomic<int> trialsDone{0};
    ParallelFor(kStrategyCount, [&](std::size_t strategy) {
        progress.ThrowIfCancelled();
        LibdeflateCompressor deflater(kScreenLevel);
        screened[strategy] = deflater.rawSize(filterer.filterRuns(filters[strategy], sampleStride));
        progress.Reach(0.15 + 0.35 * (trialsDone.fetch_add(1) + 1) / kStrategyCount);
    });
    const std::size_t best =
        static_cast<std::size_t>(std::min_element(screened.begin(), screened.end()) - screened.begin());

    if (best == kBySize) ChooseBySize(filterer, rows.height, sampleStride, false, filters[kBySize]);
    progress.Reach(0.55);
    const Bytes sample = filterer.filterRuns(filters[best], kCompressorSampleFactor * sampleStride);
    const std::size_t bandBytes = kFinalBandPixels * static_cast<std::size_t>(rows.filterBytesPerPixel);
    const std::size_t tried = rows.filterBytesPerPixel == 1 ? kCompressors.size() : kCompressors.size() - 1;
    std::array<std::size_t, kCompressors.size()> sampleSizes{};
    sampleSizes.fill(SIZE_MAX);
    ParallelFor(tried, [&](std::size_t i) {
        progress.ThrowIfCancelled();
        sampleSizes[i] = Compress(kCompressors[i], sample, bandBytes).size();
    });
    progress.Reach(0.65);
    std::size_t winner = 0;
    for (std::size_t i = 1; i < kCompressors.size(); ++i) {
        if (static_cast<double>(sampleSizes[i]) <
            static_cast<double>(sampleSizes[winner]) * (1 - kSlowerGain)) {
            winner = i;
        }
    }
    Bytes stream = Compress(kCompressors[winner], filterer.filterRuns(filters[best], 1), bandBytes);
    progress.Reach(1);
    return stream;
}

}  // namespace tl
