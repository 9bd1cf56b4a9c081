/*
 * Checks the text side of the packing options and the natural ordering of names. Layout and sort
 * order names must parse back to their values, and a bad name must raise an error that quotes it
 * and lists the choices. The largest sheet side has to stay in its range, and NaturalLess has to
 * order names by number value and without regard to case.
 */
#include "model/pack_options.h"

#include <gtest/gtest.h>

#include <string>

#include "base/error.h"
#include "model/natural_order.h"

namespace tl {
namespace {

// The enumerators are listed by hand, so a new layout or order must be added to its loop and to
// the choices text below, which the error messages also contain.
TEST(PackOptionNames, EveryNameParsesBackToItsValue) {
    for (PackLayout l : {PackLayout::Column, PackLayout::Row, PackLayout::Shelf, PackLayout::MaxRects}) {
        EXPECT_EQ(ParseLayout(LayoutName(l)), l);
    }
    for (PackOrder o : {PackOrder::AsListed, PackOrder::Name, PackOrder::Height, PackOrder::Width,
                        PackOrder::Area, PackOrder::LongestSide}) {
        EXPECT_EQ(ParseOrder(OrderName(o)), o);
    }
    EXPECT_EQ(LayoutChoices(), "column|row|shelf|maxrects");
    EXPECT_EQ(OrderChoices(), "none|name|height|width|area|side");
}

// Parsing is exact: other case, a trailing space and empty text are all refused.
TEST(PackOptionNames, BadValuesNameThemselvesAndTheChoices) {
    struct Case {
        std::string value;
        bool layout;
        std::string message;
    };
    const Case cases[] = {
        {"grid", true, "unknown layout \"grid\" (expected one of column|row|shelf|maxrects)"},
        {"MaxRects", true, "unknown layout \"MaxRects\" (expected one of column|row|shelf|maxrects)"},
        {"", true, "unknown layout \"\" (expected one of column|row|shelf|maxrects)"},
        {"size", false, "unknown sort order \"size\" (expected one of none|name|height|width|area|side)"},
        {"name ", false, "unknown sort order \"name \" (expected one of none|name|height|width|area|side)"},
    };
    for (const Case& c : cases) {
        try {
            // Both branches are cast to void because a conditional needs one common type and the
            // two parsers return different enums.
            c.layout ? (void)ParseLayout(c.value) : (void)ParseOrder(c.value);
            ADD_FAILURE() << c.value << " was accepted";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Both ends of the range are allowed: 1 and the limit itself pass, 0 and limit + 1 do not.
TEST(PackOptionNames, LargestSideStaysWithinTheComposedImageLimit) {
    EXPECT_NO_THROW(CheckMaxSide(1));
    EXPECT_NO_THROW(CheckMaxSide(kMaxComposedImageSide));
    EXPECT_THROW(CheckMaxSide(0), Error);
    EXPECT_THROW(CheckMaxSide(-2048), Error);
    EXPECT_THROW(CheckMaxSide(kMaxComposedImageSide + 1), Error);
}

// Equal numbers fall back to bytes, so icon02 comes before icon2 because '0' is less than '2'. The
// pair with 20 and 21 digits exceeds 64 bits, so digit runs cannot be compared by converting them
// to such an integer.
TEST(NaturalOrder, NumbersCompareByValueAndLettersWithoutCase) {
    const std::pair<const char*, const char*> ascending[] = {
        {"icon2", "icon10"}, {"icon9", "icon10a"},
        {"a", "B"},          {"Icon", "icon"},  // bytes break a tie
        {"icon", "icon0"},   {"x1y2", "x1y10"},
        {"a-1", "a_1"},      {"icon02", "icon2"},
        {"", "a"},           {"99999999999999999999", "100000000000000000000"},
    };
    for (const auto& [a, b] : ascending) {
        EXPECT_TRUE(NaturalLess(a, b)) << a << " < " << b;
        EXPECT_FALSE(NaturalLess(b, a)) << b << " < " << a;
    }
    // A sort needs a strict order, in which no name is less than itself.
    EXPECT_FALSE(NaturalLess("same", "same"));
}

}  // namespace
}  // namespace tl
