// Writes one of the smaller forms of a sheet PNG, for bench/compare_sheet_forms.sh to time
// against the command-line optimisers on the same sheet, process against process:
//
//   sheet_forms_tool optimize IN.png OUT.png
//   sheet_forms_tool palette MIN MAX IN.png OUT.png
//   sheet_forms_tool webp IN.png OUT.webp
//
// The time includes decoding the input, as it does for the other tools.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "imageio/image_decoder.h"
#include "imageio/palette_quantizer.h"
#include "imageio/png_optimizer.h"
#include "imageio/webp_encoder.h"
#include "platform/file_io.h"

int main(int argc, char** argv) {
    using namespace tl;
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "optimize" && argc == 4) {
            WriteFileAtomically(argv[3], EncodePngOptimized(LoadImageFile(argv[2])));
        } else if (mode == "palette" && argc == 6) {
            const PaletteOptions options{std::atoi(argv[2]), std::atoi(argv[3]), true};
            WriteFileAtomically(argv[5], EncodePalettePng(LoadImageFile(argv[4]), options));
        } else if (mode == "webp" && argc == 4) {
            WriteFileAtomically(argv[3], EncodeWebp(LoadImageFile(argv[2]), WebpOptions{}));
        } else {
            std::fprintf(stderr, "usage: sheet_forms_tool optimize|palette MIN MAX|webp IN OUT\n");
            return 2;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sheet_forms_tool: %s\n", error.what());
        return 1;
    }
    return 0;
}
