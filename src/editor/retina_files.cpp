/*
 * Pairs pictures with their @2x companions by path alone, without opening a file.
 */
#include "editor/retina_files.h"

#include <set>

#include "generate/image_address.h"

namespace tl {

std::string CompanionPathOf(const std::string& path) { return RetinaAddress(path); }

std::vector<SpriteFile> PairCompanionFiles(const std::vector<std::string>& paths,
                                           const std::function<bool(const std::string&)>& fileExists) {
    const std::set<std::string> listed(paths.begin(), paths.end());
    std::set<std::string> companions;
    for (const std::string& path : paths) {
        const std::string companion = CompanionPathOf(path);
        if (listed.count(companion)) companions.insert(companion);
    }
    std::vector<SpriteFile> files;
    for (const std::string& path : paths) {
        if (companions.count(path)) continue;
        const std::string companion = CompanionPathOf(path);
        // The list is asked first, so fileExists is called only for a companion that was not
        // listed, and it may be left empty.
        const bool found = listed.count(companion) || (fileExists && fileExists(companion));
        files.push_back({path, found ? companion : std::string()});
    }
    return files;
}

}  // namespace tl
