#include "editor/retina_files.h"

#include <gtest/gtest.h>

#include <set>

namespace tl {
namespace {

TEST(RetinaFiles, CompanionsPairWithTheirSprites) {
    const std::set<std::string> onDisk = {"d/b@2x.png", "d/c@2x.PNG", "x/a@2x.png"};
    const auto exists = [&](const std::string& path) { return onDisk.count(path) > 0; };
    const std::vector<std::string> paths = {"d/a@2x.png",    "d/a.png", "d/b.png", "d/c.png",
                                            "d/lone@2x.png", "e/a.png", "d/a.png"};
    EXPECT_EQ(PairCompanionFiles(paths, exists),
              (std::vector<SpriteFile>{
                  {"d/a.png", "d/a@2x.png"},  // listed first, still a companion
                  {"d/b.png", "d/b@2x.png"},  // found beside it
                  {"d/c.png", ""},            // other extension
                  {"d/lone@2x.png", ""},      // its 1x is not given
                  {"e/a.png", ""},            // other folder
                  {"d/a.png", "d/a@2x.png"},  // listed twice, added twice
              }));
}

TEST(RetinaFiles, CompanionPathKeepsFolderAndExtension) {
    EXPECT_EQ(CompanionPathOf("d.x/a.png"), "d.x/a@2x.png");
    EXPECT_EQ(CompanionPathOf("d.x/a"), "d.x/a@2x");
    EXPECT_EQ(CompanionPathOf("a.b.gif"), "a.b@2x.gif");
}

}  // namespace
}  // namespace tl
