#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../../fuzz/fuzz_entries.h"
#include "faults/fault_support.h"
#include "platform/file_io.h"

// Every input a fuzz target once failed on (a crash, a sanitizer report, a run that took far too
// long or too much memory) is kept in tests/data/regressions/<target>/ and goes again through
// the very entry of that target: it must end in success or a clean tl::Error. Most useful in the
// sanitizer build. (How fast the bombs among them are refused is checked by the messages they
// give in decode_bombs_test.cpp and bomb_faults_test.cpp: they are refused before allocating.)

namespace tl::faults {
namespace {

const std::filesystem::path kRegressions = std::filesystem::path(TL_TEST_DATA_DIR) / "regressions";

struct Regression {
    std::string target;
    std::string file;
};

std::ostream& operator<<(std::ostream& out, const Regression& r) { return out << r.target << "/" << r.file; }

std::vector<Regression> AllRegressions() {
    std::vector<Regression> all;
    if (!std::filesystem::is_directory(kRegressions)) return all;
    for (const auto& folder : std::filesystem::directory_iterator(kRegressions)) {
        if (!folder.is_directory()) continue;
        for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
            all.push_back({folder.path().filename().string(), file.path().filename().string()});
        }
    }
    std::sort(all.begin(), all.end(),
              [](const Regression& a, const Regression& b) { return a.target + a.file < b.target + b.file; });
    return all;
}

class FuzzRegression : public ::testing::TestWithParam<Regression> {};

TEST_P(FuzzRegression, EndsInSuccessOrACleanError) {
    const Bytes bytes = ReadFileBytes((kRegressions / GetParam().target / GetParam().file).string());
    TempFolder scratch;
    bool known = true;
    ErrorOf([&] { known = fuzz::RunTargetEntry(GetParam().target, bytes, scratch.path()); });
    EXPECT_TRUE(known) << "no fuzz target is called " << GetParam().target;
}

INSTANTIATE_TEST_SUITE_P(Found, FuzzRegression, ::testing::ValuesIn(AllRegressions()),
                         [](const ::testing::TestParamInfo<Regression>& param) {
                             std::string name = param.param.target + "_" + param.param.file;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace tl::faults
