/*
 * Checks which sprites FindClassClashes reports as sharing a CSS selector, with and without state
 * rules. Named builds a document from a list of names, so the numbers in the expected groups are
 * places in that list.
 */
#include "generate/class_clashes.h"

#include <gtest/gtest.h>

namespace tl {
namespace {

SheetDocument Named(std::initializer_list<const char*> names) {
    SheetDocument doc;
    doc.Class = "sprite-";
    for (const char* name : names) doc.AddSprite(RgbaImage(1, 1), std::string(name) + ".png", name);
    return doc;
}

using Groups = std::vector<std::vector<int>>;

TEST(ClassClashes, GroupsSpritesWithEqualSelectors) {
    // "mail" stands alone and forms no group. Groups follow their first member, so "home" at 0
    // comes before "add" at 1.
    EXPECT_EQ(FindClassClashes(Named({"home", "add", "mail", "add", "home", "add"}), false),
              (Groups{{0, 4}, {1, 3, 5}}));
    // Case and a trailing space both keep names apart.
    EXPECT_EQ(FindClassClashes(Named({"Add", "add", "add "}), false), Groups{});
}

TEST(ClassClashes, StateRulesDecideWhatASuffixSelects) {
    const SheetDocument doc = Named({"a__hover", "a", "a__hover"});
    EXPECT_EQ(FindClassClashes(doc, true), (Groups{{0, 2}}));
    EXPECT_EQ(FindClassClashes(doc, false), (Groups{{0, 2}}));
    // "a:hover" as a name is escaped and so stays apart from the state rule of "a__hover".
    EXPECT_EQ(FindClassClashes(Named({"a:hover", "a__hover"}), true), Groups{});
}

}  // namespace
}  // namespace tl
