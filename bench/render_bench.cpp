// Rendering figures: one full view redraw and one sheet composition against a plain memcpy
// of the same image, and a drag step against a full redraw of the same view, as the sprite
// count grows. Compare the figures of one run only; the machine is shared.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

#include "render/compose.h"
#include "render/sheet_view.h"
#include "render/view_zoom.h"

namespace tl {
namespace {

// A sprite with opaque inside and a soft edge of partly transparent pixels, like a real icon.
RgbaImage IconSprite(std::mt19937& rng, int w, int h, bool opaque) {
    std::uniform_int_distribution<int> byte(0, 255);
    const Rgba base{std::uint8_t(byte(rng)), std::uint8_t(byte(rng)), std::uint8_t(byte(rng)), 255};
    RgbaImage image(w, h, base);
    if (opaque) return image;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int edge = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
            if (edge == 0) image.at(x, y).a = 0;
            if (edge == 1) image.at(x, y).a = 128;
        }
    }
    return image;
}

// count sprites of minSprite to maxSprite pixels a side at random places; sprite `moving`,
// if there is one, is a 64 x 64 sprite in the middle of the sheet.
std::unique_ptr<SheetDocument> RandomSheet(int side, int count, int minSprite, int maxSprite, bool opaque,
                                           int moving = -1) {
    auto doc = std::make_unique<SheetDocument>();
    doc->ResizeSheet(side, side);
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> size(minSprite, maxSprite), pos(0, side - minSprite);
    for (int i = 0; i < count; ++i) {
        const bool special = i == moving;
        const int w = special ? 64 : size(rng), h = special ? 64 : size(rng);
        const int index = doc->AddSprite(IconSprite(rng, w, h, opaque), "s.png", "s");
        doc->MoveSprite(index, special ? side / 2 : pos(rng), special ? side / 2 : pos(rng));
    }
    return doc;
}

GridSettings ViewSettings() {
    GridSettings g;  // checkerboard, 32 x 32 cells, 0.3 pixel lines
    g.ShowGrid = true;
    return g;
}

void BM_Memcpy2048(benchmark::State& state) {
    const RgbaImage source(2048, 2048, Rgba{1, 2, 3, 4});
    RgbaImage dest(2048, 2048);
    for (auto _ : state) {
        std::memcpy(dest.data(), source.data(), source.pixelCount() * sizeof(Rgba));
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy2048)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullViewRedraw2048(benchmark::State& state) {
    auto doc = RandomSheet(2048, 1000, 16, 64, false);
    doc->SelectSprite(500);
    SheetView view(*doc);
    view.UpdateSelectionHighlight();
    const GridSettings g = ViewSettings();
    for (auto _ : state) {
        view.InvalidateAll();
        benchmark::DoNotOptimize(view.Redraw(g).data());
    }
}
BENCHMARK(BM_FullViewRedraw2048)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same after a change of the grid settings, so the background rows are drawn anew.
void BM_FullViewRedraw2048NewGrid(benchmark::State& state) {
    auto doc = RandomSheet(2048, 1000, 16, 64, false);
    doc->SelectSprite(500);
    SheetView view(*doc);
    view.UpdateSelectionHighlight();
    GridSettings g = ViewSettings();
    int round = 0;
    for (auto _ : state) {
        g.LineRGBA = (round++ % 2) ? Rgba{255, 106, 0, 255} : Rgba{0, 106, 255, 255};
        benchmark::DoNotOptimize(view.Redraw(g).data());
    }
}
BENCHMARK(BM_FullViewRedraw2048NewGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ComposeSheet2048(benchmark::State& state) {
    auto doc = RandomSheet(2048, 1000, 32, 32, true);
    for (auto _ : state) {
        RgbaImage sheet = ComposeSheet(*doc);
        benchmark::DoNotOptimize(sheet.data());
    }
}
BENCHMARK(BM_ComposeSheet2048)->Unit(benchmark::kMillisecond)->UseRealTime();

// The 4096 x 4096 view with state.range(0) sprites of 16 to 64 pixels and one 64 x 64 sprite
// in the middle of the order, the one that moves.
// The 4096 x 4096 view with state.range(0) sprites of 16 to 64 pixels; the one that moves
// is 64 x 64 and in the middle of the drawing order, with as many sprites above as below.
struct DragScene {
    std::unique_ptr<SheetDocument> doc;
    std::unique_ptr<SheetView> view;
    int moving = 0;
    explicit DragScene(int count) : moving(count / 2) {
        doc = RandomSheet(4096, count, 16, 64, false, moving);
        doc->SelectSprite(moving);
        view = std::make_unique<SheetView>(*doc);
        view->UpdateSelectionHighlight();
    }
};

void BM_FullViewRedraw4096(benchmark::State& state) {
    DragScene scene(int(state.range(0)));
    const GridSettings g = ViewSettings();
    for (auto _ : state) {
        scene.view->InvalidateAll();
        benchmark::DoNotOptimize(scene.view->Redraw(g).data());
    }
}
BENCHMARK(BM_FullViewRedraw4096)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DragStep4096(benchmark::State& state) {
    DragScene scene(int(state.range(0)));
    const GridSettings g = ViewSettings();
    scene.view->Redraw(g);
    int step = 0;
    for (auto _ : state) {
        // Three pixels right and one down, then back, as a hand on the mouse would.
        const SpriteLayer& s = scene.doc->Sprite(scene.moving);
        const int sign = (step++ % 2) ? -1 : 1;
        scene.doc->MoveSprite(scene.moving, s.X + 3 * sign, s.Y + sign);
        scene.view->FreezeAllBut(scene.moving);
        benchmark::DoNotOptimize(scene.view->Redraw(g).data());
    }
}
BENCHMARK(BM_DragStep4096)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// A drag step as the zoomed view paints it: the redraw, then only the changed rectangles
// enlarged (or reduced) inside a 1280 x 900 window on the moving sprite. Argument: the zoom
// exponent, -3 (1/8) to 5 (32 times); 2000 sprites. Compare with the 1:1 figure of the
// same run, and with BM_ZoomedWindowRepaint (the whole window at that zoom).
PixelRect VisibleWindow(const DragScene& scene, ViewZoom zoom) {
    const SpriteLayer& s = scene.doc->Sprite(scene.moving);
    const PixelRect around = zoom.ViewRect({s.X, s.Y, 1, 1});
    return {std::max(around.x - 640, 0), std::max(around.y - 450, 0), 1280, 900};
}

void BM_ZoomedDragStep4096(benchmark::State& state) {
    DragScene scene(2000);
    const ViewZoom zoom(int(state.range(0)));
    const GridSettings g = ViewSettings();
    scene.view->Redraw(g);
    const PixelRect window = VisibleWindow(scene, zoom);
    RgbaImage painted;
    int step = 0;
    for (auto _ : state) {
        const SpriteLayer& s = scene.doc->Sprite(scene.moving);
        const int sign = (step++ % 2) ? -1 : 1;
        scene.doc->MoveSprite(scene.moving, s.X + 3 * sign, s.Y + sign);
        scene.view->FreezeAllBut(scene.moving);
        const RgbaImage& picture = scene.view->Redraw(g);
        for (const PixelRect& r : scene.view->ChangedRects()) {
            const PixelRect shown = Intersect(zoom.ViewRect(r), window);
            if (!shown.empty()) RenderZoomed(picture, zoom, shown, painted);
        }
        benchmark::DoNotOptimize(painted.data());
    }
}
BENCHMARK(BM_ZoomedDragStep4096)
    ->Arg(-3)
    ->Arg(0)
    ->Arg(2)
    ->Arg(5)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_ZoomedWindowRepaint(benchmark::State& state) {
    DragScene scene(2000);
    const ViewZoom zoom(int(state.range(0)));
    const RgbaImage& picture = scene.view->Redraw(ViewSettings());
    const PixelRect window = VisibleWindow(scene, zoom);
    RgbaImage painted;
    for (auto _ : state) {
        RenderZoomed(picture, zoom, window, painted);
        benchmark::DoNotOptimize(painted.data());
    }
}
BENCHMARK(BM_ZoomedWindowRepaint)->Arg(-3)->Arg(2)->Arg(5)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace tl

BENCHMARK_MAIN();
