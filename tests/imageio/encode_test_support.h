#pragma once

// Independent readers for the encoder tests: libpng's classic reader (no transforms), zlib's
// inflate over the raw IDAT data, and the command-line tools of the system.

#include <grp.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/rgba_image.h"
#include "faults/without_roots_rights.h"

namespace tl::encode_test {

struct DecodedPng {
    int width = 0, height = 0, bitDepth = 0, colourType = 0, interlace = 0;
    std::vector<Bytes> rows;  // unfiltered sample bytes, as stored (16-bit samples big-endian)
};

inline DecodedPng ReadPngWithLibpng(ByteView file) {
    struct Reader {
        ByteView data;
        std::size_t at = 0;
    } reader{file};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    DecodedPng out;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw std::runtime_error("libpng refused the file");
    }
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep dst, png_size_t n) {
        auto* r = static_cast<Reader*>(png_get_io_ptr(p));
        if (r->at + n > r->data.size()) png_error(p, "truncated");
        std::memcpy(dst, r->data.data() + r->at, n);
        r->at += n;
    });
    png_read_info(png, info);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    out.bitDepth = png_get_bit_depth(png, info);
    out.colourType = png_get_color_type(png, info);
    out.interlace = png_get_interlace_type(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    out.rows.assign(static_cast<std::size_t>(out.height), Bytes(rowBytes));
    for (auto& row : out.rows) png_read_row(png, row.data(), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

// libpng's simplified reader expands every colour form (palette, grey, low depths, colour
// keys) to straight RGBA, independently of how the file was chosen.
inline RgbaImage ReadRgbaWithLibpng(ByteView file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
        throw std::runtime_error(std::string("libpng: ") + image.message);
    }
    image.format = PNG_FORMAT_RGBA;
    RgbaImage out(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) {
        throw std::runtime_error(std::string("libpng: ") + image.message);
    }
    return out;
}

// The expected stored bytes of one image row at 8 or 16 bits, with or without alpha.
inline Bytes ExpectedRow(const RgbaImage& image, int y, int bitDepth, bool alpha) {
    Bytes row;
    for (int x = 0; x < image.width(); ++x) {
        const Rgba p = image.at(x, y);
        const std::uint8_t samples[4] = {p.r, p.g, p.b, p.a};
        for (int c = 0; c < (alpha ? 4 : 3); ++c) {
            row.push_back(samples[c]);
            if (bitDepth == 16) row.push_back(samples[c]);  // v * 257, big-endian
        }
    }
    return row;
}

struct PngChunk {
    std::string type;
    Bytes data;
};

// Splits a PNG file into its chunks, checking every CRC with zlib.
inline std::vector<PngChunk> SplitPngChunks(ByteView file) {
    std::vector<PngChunk> chunks;
    std::size_t at = 8;
    auto u32 = [&](std::size_t i) {
        return (std::uint32_t(file[i]) << 24) | (std::uint32_t(file[i + 1]) << 16) |
               (std::uint32_t(file[i + 2]) << 8) | std::uint32_t(file[i + 3]);
    };
    while (at + 12 <= file.size()) {
        const std::uint32_t size = u32(at);
        if (at + 12 + size > file.size()) throw std::runtime_error("chunk runs past the end");
        const std::uint32_t crc =
            static_cast<std::uint32_t>(crc32(0, file.data() + at + 4, static_cast<uInt>(size + 4)));
        if (crc != u32(at + 8 + size)) throw std::runtime_error("bad chunk CRC");
        chunks.push_back({std::string(reinterpret_cast<const char*>(file.data() + at + 4), 4),
                          Bytes(file.begin() + at + 8, file.begin() + at + 8 + size)});
        at += 12 + size;
    }
    if (at != file.size()) throw std::runtime_error("bytes after the last chunk");
    return chunks;
}

// Inflates a zlib stream with zlib itself; throws unless it ends exactly at the end of the data.
inline Bytes InflateZlib(ByteView stream, int windowBits = 15) {
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK) throw std::runtime_error("inflateInit2");
    Bytes out;
    Bytes buffer(1 << 16);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int code = Z_OK;
    while (code != Z_STREAM_END) {
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        code = inflate(&z, Z_NO_FLUSH);
        if (code != Z_OK && code != Z_STREAM_END) {
            inflateEnd(&z);
            throw std::runtime_error("inflate failed: " + std::to_string(code));
        }
        out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
        if (code == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
            inflateEnd(&z);
            throw std::runtime_error("stream ends early");
        }
    }
    const bool trailing = z.avail_in != 0;
    inflateEnd(&z);
    if (trailing) throw std::runtime_error("bytes after the end of the stream");
    return out;
}

// The concatenated IDAT data of a PNG file.
inline Bytes PngImageData(ByteView file) {
    Bytes data;
    for (const auto& chunk : SplitPngChunks(file)) {
        if (chunk.type == "IDAT") data.insert(data.end(), chunk.data.begin(), chunk.data.end());
    }
    return data;
}

inline bool HaveTool(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command and returns its standard output; the exit status goes to *status.
inline std::string RunCommand(const std::string& command, int* status = nullptr) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("popen failed");
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int rc = ::pclose(pipe);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return output;
}

inline void WriteFile(const std::string& path, ByteView bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

inline Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh empty folder for one test, removed again by its destructor.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tl-encode-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A deterministic picture with smooth areas, edges, noise and a range of alpha values.
inline RgbaImage PatternImage(int width, int height, bool opaque, std::uint32_t seed = 1) {
    RgbaImage image(width, height);
    std::uint32_t state = seed * 2654435761u + 1;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 24;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgba& p = image.at(x, y);
            const bool noisy = ((x / 16 + y / 16) % 3) == 0;
            p.r = static_cast<std::uint8_t>(noisy ? next() : (x * 7 + y) & 0xFF);
            p.g = static_cast<std::uint8_t>(noisy ? next() : (y * 3) & 0xFF);
            p.b = static_cast<std::uint8_t>(((x ^ y) & 8) ? 200 : 30);
            p.a = opaque ? 255 : static_cast<std::uint8_t>(((x / 8 + y / 8) % 4) * 85);
        }
    }
    return image;
}

// Runs body with its writes restricted and returns what it returns: with dropRoot a process
// running as root acts as the user "nobody" meanwhile, so that folder permissions apply to it
// (101 when it cannot); fileSizeLimit > 0 caps the size of any file written meanwhile, the way a
// full disk stops a write part-way (103 when it cannot). Both are undone afterwards. It runs in
// this process, not in a forked child: a child cannot use the workers of its parent's pool.
inline int RunRestricted(const std::function<int()>& body, bool dropRoot, rlim_t fileSizeLimit = 0) {
    std::optional<test::WithoutRootsRights> unprivileged;
    if (dropRoot && ::geteuid() == 0 && !unprivileged.emplace().dropped()) return 101;
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    void (*savedHandler)(int) = SIG_DFL;
    if (fileSizeLimit > 0) {
        savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = fileSizeLimit;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            std::signal(SIGXFSZ, savedHandler);
            return 103;
        }
    }
    int code = 100;
    try {
        code = body();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "unexpected exception: %s\n", error.what());
        code = 102;
    }
    if (fileSizeLimit > 0) {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedHandler);
    }
    return code;
}

}  // namespace tl::encode_test
