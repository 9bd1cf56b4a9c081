/*
 * Checks that text is read as whole seconds, that a null or empty value gives nothing, and that
 * other text is refused with an Error quoting it.
 */
#include "platform/source_date_epoch.h"

#include <gtest/gtest.h>

#include "base/error.h"

namespace tl {
namespace {

TEST(SourceDateEpoch, ReadsWholeSecondsAndRefusesTheRest) {
    EXPECT_EQ(ParseSourceDateEpoch(nullptr), std::nullopt);
    EXPECT_EQ(ParseSourceDateEpoch(""), std::nullopt);
    EXPECT_EQ(ParseSourceDateEpoch("0"), 0);
    EXPECT_EQ(ParseSourceDateEpoch("1700000000"), 1700000000);
    // The last value has more digits than a 64-bit integer can hold.
    for (const char* bad : {"-1", "17e8", " 1", "1 ", "1.5", "yesterday", "99999999999999999999999"}) {
        SCOPED_TRACE(bad);
        try {
            ParseSourceDateEpoch(bad);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("SOURCE_DATE_EPOCH: \"") + bad + "\""),
                      std::string::npos);
        }
    }
}

}  // namespace
}  // namespace tl
