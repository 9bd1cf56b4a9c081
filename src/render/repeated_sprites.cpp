#include "render/repeated_sprites.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace tl {

std::vector<bool> RepeatedSprites(const SheetDocument& document) {
    const int n = document.SpriteCount();
    std::vector<bool> repeated(static_cast<std::size_t>(n), false);
    if (n < 2 || !document.ShareIdenticalPictures) return repeated;
    auto place = [&](int i) {
        const SpriteLayer& s = document.Sprite(i);
        return std::tuple(s.X, s.Y, s.width(), s.height());
    };
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return std::tuple(place(a), a) < std::tuple(place(b), b); });
    // Sprites on the same spot with the same size are rare and few: compare each with the
    // earlier ones of its run that are drawn.
    for (std::size_t start = 0, end = 0; start < order.size(); start = end) {
        end = start + 1;
        while (end < order.size() && place(order[end]) == place(order[start])) ++end;
        for (std::size_t k = start + 1; k < end; ++k) {
            const RgbaImage& picture = document.Sprite(order[k]).Image;
            for (std::size_t j = start; j < k; ++j) {
                if (!repeated[std::size_t(order[j])] && document.Sprite(order[j]).Image == picture) {
                    repeated[std::size_t(order[k])] = true;
                    break;
                }
            }
        }
    }
    return repeated;
}

}  // namespace tl
