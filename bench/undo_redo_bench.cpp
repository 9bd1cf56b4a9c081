// Undo and redo of a move against a drag step on the same 4096 x 4096 view: both should take
// the dirty-rectangle path of the view, not a full redraw. Compare the figures of one run
// only; the machine is shared.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

#include "model/edit_history.h"
#include "model/sheet_edits.h"
#include "render/sheet_view.h"

namespace tl {
namespace {

RgbaImage IconSprite(std::mt19937& rng, int w, int h) {
    std::uniform_int_distribution<int> byte(0, 255);
    RgbaImage image(w, h,
                    Rgba{std::uint8_t(byte(rng)), std::uint8_t(byte(rng)), std::uint8_t(byte(rng)), 255});
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int edge = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
            if (edge == 0) image.at(x, y).a = 0;
            if (edge == 1) image.at(x, y).a = 128;
        }
    }
    return image;
}

// count sprites of 16 to 64 pixels a side at random places on a 4096 x 4096 sheet; the one
// that moves is 64 x 64, in the middle of the sheet and of the drawing order, and selected.
struct Scene {
    static constexpr int kSide = 4096;
    SheetDocument doc;
    std::unique_ptr<SheetView> view;
    std::unique_ptr<EditHistory> history;
    GridSettings grid;
    int moving;

    explicit Scene(int count) : moving(count / 2) {
        doc.ResizeSheet(kSide, kSide);
        std::mt19937 rng(42);
        std::uniform_int_distribution<int> size(16, 64), pos(0, kSide - 16);
        for (int i = 0; i < count; ++i) {
            const bool special = i == moving;
            const int index = doc.AddSprite(
                IconSprite(rng, special ? 64 : size(rng), special ? 64 : size(rng)), "s.png", "s");
            doc.MoveSprite(index, special ? kSide / 2 : pos(rng), special ? kSide / 2 : pos(rng));
        }
        doc.SelectSprite(moving);
        view = std::make_unique<SheetView>(doc);
        view->UpdateSelectionHighlight();
        history = std::make_unique<EditHistory>(doc);
        grid.ShowGrid = true;
        view->Redraw(grid);
    }

    // One step of a drag, as the desktop program takes it: a move folded into the drag's step.
    void dragStep(int dx, int dy) {
        const SpriteLayer& s = doc.Sprite(moving);
        history->Do(
            std::make_unique<MoveSpriteEdit>(moving, s.X, s.Y, s.X + dx, s.Y + dy, MoveGesture::Drag));
    }
};

void BM_DragStep(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    // The first step builds the view's caches; the figure is for the steps after it.
    scene.dragStep(1, 0);
    scene.view->Redraw(scene.grid);
    int step = 0;
    for (auto _ : state) {
        const int sign = (step++ % 2) ? -1 : 1;
        scene.dragStep(3 * sign, sign);
        benchmark::DoNotOptimize(scene.view->Redraw(scene.grid).data());
    }
}
BENCHMARK(BM_DragStep)->Arg(5000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A drag of 40 steps (120 pixels across, 40 down), undone and redone in turn.
void BM_UndoRedoOfADrag(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    for (int i = 0; i < 40; ++i) {
        scene.dragStep(3, 1);
        scene.view->Redraw(scene.grid);
    }
    scene.history->EndMerging();
    bool undo = true;
    for (auto _ : state) {
        if (undo) {
            scene.history->Undo();
        } else {
            scene.history->Redo();
        }
        undo = !undo;
        benchmark::DoNotOptimize(scene.view->Redraw(scene.grid).data());
    }
}
BENCHMARK(BM_UndoRedoOfADrag)->Arg(5000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same, but another sprite moved in between, so the view's caches belong to that one
// and each undo or redo has to build them anew, as the first step of a drag does.
void BM_UndoRedoAfterAnotherSpriteMoved(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    scene.dragStep(40, 40);
    scene.history->EndMerging();
    scene.view->Redraw(scene.grid);
    const int other = scene.moving + 1;
    bool undo = true;
    for (auto _ : state) {
        state.PauseTiming();
        const SpriteLayer& s = scene.doc.Sprite(other);
        scene.doc.MoveSprite(other, s.X, s.Y + (undo ? 1 : -1));
        scene.view->Redraw(scene.grid);
        state.ResumeTiming();
        if (undo) {
            scene.history->Undo();
        } else {
            scene.history->Redo();
        }
        undo = !undo;
        benchmark::DoNotOptimize(scene.view->Redraw(scene.grid).data());
    }
}
BENCHMARK(BM_UndoRedoAfterAnotherSpriteMoved)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullRedraw(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    for (auto _ : state) {
        scene.view->InvalidateAll();
        benchmark::DoNotOptimize(scene.view->Redraw(scene.grid).data());
    }
}
BENCHMARK(BM_FullRedraw)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tl

BENCHMARK_MAIN();
