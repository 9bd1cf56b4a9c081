#pragma once
// The libFuzzer entry of one target: its bytes go to the shared entry of that name, and a clean
// tl::Error is an expected outcome. Each *_fuzzer.cpp defines TL_FUZZ_TARGET and includes this.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_entries.h"

namespace {

// A private folder for the targets that update a file, memory-backed when possible since every
// run writes and flushes the file twice; removed when the fuzzer exits.
const std::string& ScratchFolder() {
    static const std::string folder = [] {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string made = std::string(base) + "/tl-fuzz-XXXXXX";
        if (!mkdtemp(made.data())) std::abort();
        return made;
    }();
    static const bool cleanup = [] {
        std::atexit([] { std::filesystem::remove_all(ScratchFolder()); });
        return true;
    }();
    (void)cleanup;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        if (!tl::fuzz::RunTargetEntry(TL_FUZZ_TARGET, tl::ByteView(data, size), ScratchFolder()))
            std::abort();
    } catch (const tl::Error&) {
    }
    return 0;
}
