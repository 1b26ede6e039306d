/*
 * Checks SHA-1 digests against known values, then the name-based ids and the reading of their text
 * form. The UUID tests go from text to bytes with ParseUUID and back with FormatUUID, so a mistake
 * in either one also shows in the ids.
 */
#include <string>

#include <gtest/gtest.h>

#include "common/name_uuid.hpp"
#include "common/sha1.hpp"

namespace kodrun {
namespace {

// The high half of a byte goes first: 0xda gives 'd', then 'a'.
std::string Hex(const Sha1Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

TEST(Sha1, KnownDigestsAcrossTheBlockBoundaries) {
    struct Case {
        std::string input;
        const char* digest;
    };
    // A million bytes are exactly 15625 blocks of 64, so the padding needs a block of its own.
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // 56 bytes: the length no longer fits the first block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case& c : cases) EXPECT_EQ(Hex(Sha1(c.input)), c.digest) << c.input.size();
}

TEST(NameBasedUUID, VersionFiveOfNamespaceAndName) {
    // The DNS namespace of the UUID standard and a name whose id other implementations agree on.
    const UUIDBytes dns = ParseUUID("6ba7b810-9dad-11d1-80b4-00c04fd430c8").value();
    // The 5 that opens the third group is the version, and the 9 that opens the fourth carries the
    // variant bits 10.
    EXPECT_EQ(FormatUUID(NameBasedUUID(dns, "python.org")), "886313e1-3b8a-5372-9b90-0c9aee199e5d");
    EXPECT_EQ(NameBasedUUID(dns, "a"), NameBasedUUID(dns, "a"));
    EXPECT_NE(NameBasedUUID(dns, "a"), NameBasedUUID(dns, "b"));
}

TEST(ParseUUID, TakesOnlyThe8_4_4_4_12Form) {
    const std::string id = "886313E1-3B8A-5372-9B90-0C9AEE199E5D";
    ASSERT_TRUE(ParseUUID(id));
    EXPECT_EQ(FormatUUID(*ParseUUID(id)), "886313e1-3b8a-5372-9b90-0c9aee199e5d");
    // The last text still has 36 characters; just its first hyphen sits one place early.
    for (const char* bad : {"", "886313e13b8a53729b900c9aee199e5d", "886313e1-3b8a-5372-9b90-0c9aee199e5",
                            "886313e1-3b8a-5372-9b90-0c9aee199e5g", "886313e-13b8a-5372-9b90-0c9aee199e5d"}) {
        EXPECT_FALSE(ParseUUID(bad)) << bad;
    }
}

}  // namespace
}  // namespace kodrun
