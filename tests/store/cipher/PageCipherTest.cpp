#include "store/cipher/PageCipher.h"

#include "store/cipher/Md5.h"
#include "store/cipher/Rc4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace lumo::store {
namespace {

constexpr std::size_t kPage = 4096;

using Bytes = std::vector<std::uint8_t>;

Bytes randomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes bytes(n);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(rng());
    return bytes;
}

// The enciphering rule written out plainly, one byte at a time and without caching,
// as an independent check of PageCipher.
void referenceApply(std::string_view password, std::uint64_t fileOffset, Bytes& data)
{
    const auto digest = md5(password);
    std::string verifier;
    for (int i = 15; i >= 0; --i) {
        static constexpr char kHex[] = "0123456789abcdef";
        verifier += kHex[digest[i] >> 4];
        verifier += kHex[digest[i] & 0x0f];
    }

    std::uint64_t streamPage = ~std::uint64_t(0);
    Bytes pageStream;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const std::uint64_t position = fileOffset + i;
        if (position < 4) continue;
        const std::uint64_t page = position / kPage;
        if (page != streamPage) {
            Rc4 base(password);
            for (std::uint64_t skipped = 0; skipped < 4 * page; ++skipped)
                base.next();
            std::uint32_t word = 0;
            for (int b = 0; b < 4; ++b)
                word |= std::uint32_t(base.next()) << (8 * b);
            const std::uint32_t mixed = word ^ static_cast<std::uint32_t>(page);

            std::string key;
            for (int b = 0; b < 4; ++b)
                key += static_cast<char>((word >> (8 * b)) & 0xff);
            key += verifier;
            for (int b = 0; b < 4; ++b)
                key += static_cast<char>((mixed >> (8 * b)) & 0xff);

            Rc4 rc4(key);
            pageStream.clear();
            for (std::size_t n = 0; n < 36 + kPage; ++n)
                pageStream.push_back(rc4.next());
            streamPage = page;
        }
        data[i] ^= pageStream[36 + position % kPage];
    }
}

TEST(PasswordVerifier, IsTheReversedDigestInLowerCaseHex)
{
    const auto digest = md5("739158");
    std::string expected;
    for (auto it = digest.rbegin(); it != digest.rend(); ++it) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", *it);
        expected += pair;
    }
    EXPECT_EQ(passwordVerifier("739158"), expected);
    // md5sum gives 730f0e910dda2bb4325fbcaf4ef2da73 for "739158".
    EXPECT_EQ(passwordVerifier("739158"), "73daf24eafbc5f32b42bda0d910e0f73");
}

TEST(PasswordVerifier, IsEmptyForAnEmptyPassword)
{
    EXPECT_EQ(passwordVerifier(""), "");
}

struct RangeCase
{
    std::string password;
    std::uint64_t offset;
    std::size_t length;
};

TEST(PageCipher, MatchesTheReferenceRule)
{
    const RangeCase cases[] = {
        {"739158", 0, 3 * kPage + 10},              // from the magic over page boundaries
        {"739158", 4093, 3 * kPage + 777},          // odd start just before a boundary
        {"739158", 1, 2},                           // straddles the end of the magic
        {"x", 7 * kPage - 1, 2},                    // one byte either side of a boundary
        {"p\xe4ss\xff\x80word", 5, 12 * kPage + 3}, // more pages than the cache holds
        {std::string(256, '\xa5'), 40 * kPage + 100, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("offset " + std::to_string(c.offset) + " length " + std::to_string(c.length));
        const Bytes plain = randomBytes(c.length, static_cast<unsigned>(c.offset));
        Bytes expected = plain;
        referenceApply(c.password, c.offset, expected);

        Bytes actual = plain;
        PageCipher cipher(c.password);
        cipher.apply(c.offset, actual.data(), actual.size());
        EXPECT_EQ(actual, expected);
    }
}

TEST(PageCipher, ApplyingTwiceRestoresTheBytes)
{
    const Bytes plain = randomBytes(5 * kPage + 123, 1);
    Bytes data = plain;
    PageCipher cipher("secret");
    cipher.apply(0, data.data(), data.size());
    EXPECT_NE(data, plain);
    cipher.apply(0, data.data(), data.size());
    EXPECT_EQ(data, plain);
}

TEST(PageCipher, LeavesTheMagicPlain)
{
    PageCipher cipher("secret");
    for (std::uint64_t start = 0; start < 4; ++start) {
        Bytes data(kPage, 0);
        cipher.apply(start, data.data(), data.size());
        for (std::uint64_t position = start; position < 4; ++position)
            EXPECT_EQ(data[position - start], 0) << "file offset " << position;
        // Past the magic the zeros become keystream; a run of 16 zeros would mean
        // the bytes were skipped.
        EXPECT_NE(Bytes(data.begin() + (4 - start), data.begin() + (20 - start)), Bytes(16, 0));
    }
}

// Pieces in random order and of random size, some larger than the page cache, with
// small accesses to the header page in between, must give the same bytes as one
// call over the whole range.
TEST(PageCipher, PiecesInAnyOrderEqualTheWhole)
{
    const std::string password = "hunter2";
    const Bytes plain = randomBytes(30 * kPage + 17, 2);

    Bytes whole = plain;
    PageCipher(password).apply(0, whole.data(), whole.size());

    std::mt19937 rng(3);
    std::vector<std::pair<std::size_t, std::size_t>> pieces;
    for (std::size_t start = 0; start < plain.size();) {
        const std::size_t length = std::min<std::size_t>(1 + rng() % (10 * kPage), plain.size() - start);
        pieces.emplace_back(start, length);
        start += length;
    }
    std::shuffle(pieces.begin(), pieces.end(), rng);

    Bytes pieced = plain;
    PageCipher cipher(password);
    Bytes header = randomBytes(100, 4);
    const Bytes headerPlain = header;
    for (const auto& [start, length] : pieces) {
        cipher.apply(start, pieced.data() + start, length);
        cipher.apply(0, header.data(), header.size());
        cipher.apply(0, header.data(), header.size());
    }
    EXPECT_EQ(pieced, whole);
    EXPECT_EQ(header, headerPlain);
}

TEST(PageCipher, SamePasswordGivesSameBytesAcrossInstancesAndCopies)
{
    const Bytes plain = randomBytes(3 * kPage, 5);
    const auto encipher = [&](PageCipher& cipher) {
        Bytes data = plain;
        cipher.apply(kPage / 2, data.data(), data.size());
        return data;
    };

    PageCipher first("same");
    PageCipher second("same");
    const Bytes fromFirst = encipher(first);
    EXPECT_EQ(encipher(second), fromFirst);

    PageCipher copy = first;
    EXPECT_EQ(encipher(copy), fromFirst);
    PageCipher moved = std::move(second);
    EXPECT_EQ(encipher(moved), fromFirst);

    PageCipher other("Same");
    EXPECT_NE(encipher(other), fromFirst);
}

// Deciphering on several threads gives the bytes one thread gives, for ranges that start and end
// inside a page or on its edge, cover the magic, span an odd number of pages, and for more threads
// than pages.
TEST(PageCipher, ParallelApplyEqualsApplyWhateverTheThreads)
{
    const std::string password = "739158";
    struct Case
    {
        std::uint64_t offset;
        std::size_t length;
    };
    const Case cases[] = {
        {0, 0},
        {0, 3},
        {2, 9},
        {0, kPage},
        {4, kPage - 4},
        {kPage - 1, 2},
        {100, 37},
        {0, 7 * kPage},
        {1234, 5 * kPage + 77},
        {3 * kPage, 9 * kPage},
        {777 * kPage + 5, 33 * kPage + 4091},
    };
    for (const Case& c : cases) {
        const Bytes plain = randomBytes(c.length, static_cast<unsigned>(c.offset + c.length));
        Bytes expected = plain;
        PageCipher(password).apply(c.offset, expected.data(), expected.size());
        for (int threads : {0, 1, 2, 3, 4, 8, 64}) {
            Bytes got = plain;
            PageCipher(password).applyParallel(c.offset, got.data(), got.size(), threads);
            EXPECT_EQ(got, expected) << "offset " << c.offset << " length " << c.length << " threads "
                                     << threads;
        }
    }
}

// One object used both ways, in and out of order: the page words produced for a parallel pass and
// the page cache of apply stay in step.
TEST(PageCipher, ParallelAndSingleCallsMixOnOneObject)
{
    const Bytes plain = randomBytes(40 * kPage + 123, 6);
    Bytes whole = plain;
    PageCipher("mixed").apply(0, whole.data(), whole.size());

    PageCipher cipher("mixed");
    Bytes mixed = plain;
    cipher.applyParallel(20 * kPage + 9, mixed.data() + 20 * kPage + 9, 20 * kPage + 114, 3);
    cipher.apply(kPage, mixed.data() + kPage, 19 * kPage + 9);
    cipher.applyParallel(0, mixed.data(), kPage, 4);
    EXPECT_EQ(mixed, whole);

    std::uint8_t byte = 0;
    EXPECT_THROW(cipher.applyParallel((std::uint64_t(1) << 32) * kPage, &byte, 1, 2), std::out_of_range);
}

TEST(PageCipher, RejectsEmptyPasswordAndUnaddressableRanges)
{
    EXPECT_THROW(PageCipher(""), std::invalid_argument);

    PageCipher cipher("secret");
    cipher.apply(123, nullptr, 0);
    std::uint8_t byte = 0;
    const std::uint64_t end = (std::uint64_t(1) << 32) * kPage;
    EXPECT_THROW(cipher.apply(end, &byte, 1), std::out_of_range);
    EXPECT_THROW(cipher.apply(~std::uint64_t(0), &byte, 1), std::out_of_range);
}

} // namespace
} // namespace lumo::store
