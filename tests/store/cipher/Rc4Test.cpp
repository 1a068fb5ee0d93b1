#include "store/cipher/Rc4.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumo::store {
namespace {

std::string fromHex(std::string_view hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return bytes;
}

struct StreamCase
{
    const char* keyHex;
    std::size_t offset;
    const char* streamHex;
};

// Keystream excerpts published in RFC 6229.
const StreamCase kRfc6229[] = {
    {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
    {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
    {"0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
    {"0102030405", 256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
    {"0102030405", 496, "42b7d0cdd918a8a33dd51781c81f4041"},
    {"0102030405", 512, "6459844432a7da923cfb3eb4980661f6"},
    {"0102030405", 752, "ec10327bde2beefd18f9277680457e22"},
    {"0102030405", 768, "eb62638d4f0ba1fe9fca20e05bf8ff2b"},
    {"0102030405", 1008, "45129048e6a0ed0b56b490338f078da5"},
    {"0102030405", 1024, "30abbcc7c20b01609f23ee2d5f6bb7df"},
    {"0102030405", 1520, "3294f744d8f9790507e70f62e5bbceea"},
    {"0102030405", 1536, "d8729db41882259bee4f825325f5a130"},
    {"0102030405", 2032, "1eb14a0c13b3bf47fa2a0ba93ad45b8b"},
    {"0102030405", 2048, "cc582f8ba9f265e2b1be9112e975d2d7"},
    {"0102030405", 3056, "f2e30f9bd102ecbf75aaade9bc35c43c"},
    {"0102030405", 3072, "ec0e11c479dc329dc8da7968fe965681"},
    {"0102030405", 4080, "068326a2118416d21f9d04b2cd1ca050"},
    {"0102030405", 4096, "ff25b58995996707e51fbdf08b34d875"},
    {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
    {"0102030405060708090a0b0c0d0e0f10", 16, "5248c4959014126a6e8a84f11d1a9e1c"},
    {"0102030405060708090a0b0c0d0e0f10", 240, "065902e4b620f6cc36c8589f66432f2b"},
    {"0102030405060708090a0b0c0d0e0f10", 256, "d39d566bc6bce3010768151549f3873f"},
    {"0102030405060708090a0b0c0d0e0f10", 496, "b6d1e6c4a5e4771cad79538df295fb11"},
    {"0102030405060708090a0b0c0d0e0f10", 512, "c68c1d5c559a974123df1dbc52a43b89"},
    {"0102030405060708090a0b0c0d0e0f10", 752, "c5ecf88de897fd57fed301701b82a259"},
    {"0102030405060708090a0b0c0d0e0f10", 768, "eccbe13de1fcc91c11a0b26c0bc8fa4d"},
    {"0102030405060708090a0b0c0d0e0f10", 1008, "e7a72574f8782ae26aabcf9ebcd66065"},
    {"0102030405060708090a0b0c0d0e0f10", 1024, "bdf0324e6083dcc6d3cedd3ca8c53c16"},
    {"0102030405060708090a0b0c0d0e0f10", 1520, "b40110c4190b5622a96116b0017ed297"},
    {"0102030405060708090a0b0c0d0e0f10", 1536, "ffa0b514647ec04f6306b892ae661181"},
    {"0102030405060708090a0b0c0d0e0f10", 2032, "d03d1bc03cd33d70dff9fa5d71963ebd"},
    {"0102030405060708090a0b0c0d0e0f10", 2048, "8a44126411eaa78bd51e8d87a8879bf5"},
    {"0102030405060708090a0b0c0d0e0f10", 3056, "fabeb76028ade2d0e48722e46c4615a3"},
    {"0102030405060708090a0b0c0d0e0f10", 3072, "c05d88abd50357f935a63c59ee537623"},
    {"0102030405060708090a0b0c0d0e0f10", 4080, "ff38265c1642c1abe8d3c2fe5e572bf8"},
    {"0102030405060708090a0b0c0d0e0f10", 4096, "a36a4c301ae8ac13610ccbc12256cacc"},
    // Key bytes above 0x7f catch a key read through signed char.
    {"833222772a", 0, "80ad97bdc973df8a2e879e92a497efda"},
    {"833222772a", 16, "20f060c2f2e5126501d3d4fea10d5fc0"},
    {"833222772a", 240, "faa148e99046181fec6b2085f3b20ed9"},
    {"833222772a", 256, "f0daf5bab3d596839857846f73fbfe5a"},
    {"833222772a", 1008, "6da453dbf81e82334a3d8866cb50a1e3"},
    {"833222772a", 1024, "7828d074119cab5c22b294d7a9bfa0bb"},
    {"833222772a", 4080, "6349d126a37afcba89794f9804914fdc"},
    {"833222772a", 4096, "bf42c3018c2f7c66bfde524975768115"},
};

std::string streamText(const std::uint8_t* bytes, std::size_t n)
{
    return std::string(reinterpret_cast<const char*>(bytes), n);
}

TEST(Rc4, GenerateMatchesPublishedKeystream)
{
    for (const auto& c : kRfc6229) {
        SCOPED_TRACE(std::string(c.keyHex) + " @ " + std::to_string(c.offset));
        Rc4 rc4(fromHex(c.keyHex));
        std::vector<std::uint8_t> stream(c.offset + 16);
        rc4.generate(stream.data(), stream.size());
        EXPECT_EQ(streamText(stream.data() + c.offset, 16), fromHex(c.streamHex));
    }
}

// skip, next and generate must all advance the same keystream.
TEST(Rc4, SkipAndNextStayOnTheSameKeystream)
{
    for (const auto& c : kRfc6229) {
        SCOPED_TRACE(std::string(c.keyHex) + " @ " + std::to_string(c.offset));
        Rc4 rc4(fromHex(c.keyHex));
        rc4.skip(c.offset / 2);
        for (std::size_t i = c.offset / 2; i < c.offset; ++i)
            rc4.next();
        std::uint8_t block[16];
        block[0] = rc4.next();
        rc4.generate(block + 1, 15);
        EXPECT_EQ(streamText(block, 16), fromHex(c.streamHex));
    }
}

TEST(Rc4, AcceptsKeysOfOneTo256BytesOnly)
{
    EXPECT_THROW(Rc4(std::string_view()), std::invalid_argument);
    EXPECT_THROW(Rc4(std::string(257, 'k')), std::invalid_argument);
    EXPECT_NO_THROW(Rc4(std::string(1, 'k')));
    EXPECT_NO_THROW(Rc4(std::string(256, 'k')));
}

} // namespace
} // namespace lumo::store
