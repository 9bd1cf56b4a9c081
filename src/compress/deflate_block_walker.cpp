#include "compress/deflate_block_walker.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/error.h"

namespace tl {
namespace {

constexpr std::array<std::uint8_t, 29> kLengthExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint8_t, 30> kDistanceExtraBits = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives the code lengths of its code-length code.
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};
constexpr unsigned kMaxCodeBits = 15;

[[noreturn]] void Damaged(const char* why) { throw Error(std::string("damaged deflate stream: ") + why); }

// Bits in the order deflate packs them: from the lowest bit of each byte up. Past the end it
// reads zeros, which overran() then reports.
class BitReader {
public:
    explicit BitReader(ByteView bytes) : bytes_(bytes) {}

    // At least 56 bits at hand afterwards.
    void refill() {
        if (std::endian::native == std::endian::little && next_ + 8 <= bytes_.size()) {
            std::uint64_t word;
            std::memcpy(&word, bytes_.data() + next_, 8);
            bits_ |= word << count_;  // the next byte lands just above the bits held
            next_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        while (count_ <= 56) {
            const std::uint64_t byte = next_ < bytes_.size() ? bytes_[next_] : 0;
            ++next_;
            bits_ |= byte << count_;
            count_ += 8;
        }
    }
    std::uint32_t peek(unsigned n) const { return static_cast<std::uint32_t>(bits_ & ((1ull << n) - 1)); }
    void drop(unsigned n) {
        bits_ >>= n;
        count_ -= n;
    }
    // n up to 32, with a refill of its own.
    std::uint32_t take(unsigned n) {
        if (count_ < n) refill();
        const std::uint32_t value = peek(n);
        drop(n);
        return value;
    }
    std::size_t position() const { return next_ * 8 - count_; }
    bool overran() const { return position() > bytes_.size() * 8; }

    // Skips to the next byte boundary, then count whole bytes.
    void skipBytes(std::size_t count) {
        drop(count_ % 8);
        const std::size_t at = position() / 8 + count;
        if (at > bytes_.size()) Damaged("a stored block runs past the end");
        next_ = at;
        bits_ = 0;
        count_ = 0;
    }

private:
    ByteView bytes_;
    std::size_t next_ = 0;  // the next byte to load
    std::uint64_t bits_ = 0;
    unsigned count_ = 0;
};

// A canonical Huffman code read through one table indexed by the next maxBits bits.
class HuffmanTable {
public:
    void build(const std::uint8_t* lengths, unsigned symbols) {
        std::array<unsigned, kMaxCodeBits + 1> counts{};
        for (unsigned s = 0; s < symbols; ++s) ++counts[lengths[s]];
        counts[0] = 0;
        int left = 1;
        bits_ = 1;
        for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
            left = left * 2 - static_cast<int>(counts[length]);
            if (left < 0) Damaged("a Huffman code has too many codes");
            if (counts[length]) bits_ = length;
        }
        std::array<unsigned, kMaxCodeBits + 2> next{};
        for (unsigned length = 1; length <= kMaxCodeBits; ++length)
            next[length + 1] = (next[length] + counts[length]) << 1;
        // Codes left unused stay empty and are refused when met.
        entries_.assign(std::size_t{1} << bits_, 0);
        for (unsigned s = 0; s < symbols; ++s) {
            const unsigned length = lengths[s];
            if (!length) continue;
            const unsigned code = next[length]++;
            unsigned reversed = 0;
            for (unsigned i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
            for (unsigned at = reversed; at < entries_.size(); at += 1u << length)
                entries_[at] = static_cast<std::uint16_t>(s << 4 | length);
        }
    }

    // The next symbol; the reader must hold at least 15 bits.
    unsigned decode(BitReader& reader) const {
        const unsigned entry = entries_[reader.peek(bits_)];
        if ((entry & 15) == 0) Damaged("a code that its table does not hold");
        reader.drop(entry & 15);
        return entry >> 4;
    }

private:
    // The symbol above the code's length (0: no such code), in 16 bits so that the tables stay
    // in the fastest cache.
    std::vector<std::uint16_t> entries_;
    unsigned bits_ = 1;
};

void ReadDynamicCodes(BitReader& reader, HuffmanTable& literals, HuffmanTable& distances) {
    reader.refill();
    const unsigned literalCount = reader.take(5) + 257;
    const unsigned distanceCount = reader.take(5) + 1;
    const unsigned codeLengthCount = reader.take(4) + 4;
    if (literalCount > 286 || distanceCount > 30) Damaged("too many codes");
    std::array<std::uint8_t, 19> codeLengthLengths{};
    for (unsigned i = 0; i < codeLengthCount; ++i)
        codeLengthLengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(reader.take(3));
    HuffmanTable codeLengths;
    codeLengths.build(codeLengthLengths.data(), 19);

    std::array<std::uint8_t, 286 + 30> lengths{};
    const unsigned total = literalCount + distanceCount;
    for (unsigned i = 0; i < total;) {
        reader.refill();
        const unsigned symbol = codeLengths.decode(reader);
        if (symbol < 16) {
            lengths[i++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        unsigned repeat = 0;
        std::uint8_t value = 0;
        if (symbol == 16) {
            if (i == 0) Damaged("a repeat with nothing before it");
            value = lengths[i - 1];
            repeat = 3 + reader.take(2);
        } else if (symbol == 17) {
            repeat = 3 + reader.take(3);
        } else {
            repeat = 11 + reader.take(7);
        }
        if (i + repeat > total) Damaged("code lengths run past their count");
        for (; repeat > 0; --repeat) lengths[i++] = value;
    }
    if (lengths[256] == 0) Damaged("no end-of-block code");
    literals.build(lengths.data(), literalCount);
    distances.build(lengths.data() + literalCount, distanceCount);
}

void BuildFixedCodes(HuffmanTable& literals, HuffmanTable& distances) {
    std::array<std::uint8_t, 288> lengths{};
    for (unsigned s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    literals.build(lengths.data(), 288);
    std::array<std::uint8_t, 32> distanceLengths{};
    distanceLengths.fill(5);
    distances.build(distanceLengths.data(), 32);
}

// Reads one block's codes up to its end-of-block code.
void SkipCodedData(BitReader& stream, const HuffmanTable& literals, const HuffmanTable& distances) {
    // A copy of the reader, which the compiler can keep in registers all through the loop.
    BitReader reader = stream;
    for (;;) {
        // A length and its distance take at most 15 + 5 + 15 + 13 = 48 bits.
        reader.refill();
        if (reader.overran()) Damaged("the stream ends inside a block");
        unsigned symbol = literals.decode(reader);
        if (symbol < 256) continue;
        if (symbol == 256) break;
        symbol -= 257;
        if (symbol >= kLengthExtraBits.size()) Damaged("a length code out of range");
        reader.drop(kLengthExtraBits[symbol]);
        const unsigned distance = distances.decode(reader);
        if (distance >= kDistanceExtraBits.size()) Damaged("a distance code out of range");
        reader.drop(kDistanceExtraBits[distance]);
    }
    stream = reader;
}

}  // namespace

FinalBlockBits FindFinalBlock(ByteView stream) {
    BitReader reader(stream);
    HuffmanTable literals, distances;
    for (;;) {
        reader.refill();
        const std::size_t start = reader.position();
        const bool final = reader.take(1) != 0;
        switch (reader.take(2)) {
            case 0: {
                reader.skipBytes(0);
                const std::uint32_t length = reader.take(16);
                const std::uint32_t complement = reader.take(16);
                if ((length ^ 0xFFFFu) != complement) Damaged("a stored block's length does not check");
                reader.skipBytes(length);
                break;
            }
            case 1:
                BuildFixedCodes(literals, distances);
                SkipCodedData(reader, literals, distances);
                break;
            case 2:
                ReadDynamicCodes(reader, literals, distances);
                SkipCodedData(reader, literals, distances);
                break;
            default:
                Damaged("a block of the reserved type");
        }
        if (reader.overran()) Damaged("the stream ends before its final block");
        if (final) return FinalBlockBits{start, reader.position()};
    }
}

}  // namespace tl
