#include "store/cipher/Md5.h"

#include <gtest/gtest.h>

#include <string>

namespace lumo::store {
namespace {

std::string toHex(const std::array<std::uint8_t, 16>& digest)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0f];
    }
    return text;
}

struct DigestCase
{
    std::string input;
    const char* expected;
};

TEST(Md5, MatchesTheRfc1321Suite)
{
    const DigestCase cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toHex(md5(c.input)), c.expected) << '"' << c.input << '"';
}

// Lengths around the padding boundary (the length field needs a second block from
// 56 bytes on) and bytes with the high bit set, checked against md5sum.
TEST(Md5, HandlesPaddingBoundariesAndHighBytes)
{
    const DigestCase cases[] = {
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
        {std::string("\xff\x80\x00\x7f", 4), "f5a2d8b473a77f549ce577d866ec9506"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toHex(md5(c.input)), c.expected) << "length " << c.input.size();
}

} // namespace
} // namespace lumo::store
