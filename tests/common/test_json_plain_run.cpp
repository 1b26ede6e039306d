// The plain-text run behind the fast JSON reading and writing: it never passes a byte a JSON string
// cannot carry as it is, and stops at the first one wherever it is not in the range's last bytes.
#include "common/json_plain_run.hpp"

#include <string>

#include <gtest/gtest.h>

namespace kodrun::json_fields {
namespace {

bool IsPlain(unsigned char c) {
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

TEST(JsonPlainRun, StopsAtTheFirstByteThatIsNotPlain) {
    const std::string others = std::string("\"\\\x1f\x80\xff\n", 6) + std::string(1, '\0');
    for (size_t size = 0; size <= 40; ++size) {
        // Space, DEL and the ends of the printable range are plain.
        std::string text(size, 'a');
        for (size_t i = 0; i < size; ++i) text[i] = " ~\x7f!#["[i % 6];
        EXPECT_GE(PlainAsciiRun(text.data(), size) + 7, size) << size;
        EXPECT_LE(PlainAsciiRun(text.data(), size), size) << size;
        for (size_t at = 0; at < size; ++at) {
            for (char other : others) {
                std::string with = text;
                with[at] = other;
                const size_t run = PlainAsciiRun(with.data(), size);
                ASSERT_LE(run, at) << size << " " << at << " " << int(other);
                for (size_t i = 0; i < run; ++i) ASSERT_TRUE(IsPlain(static_cast<unsigned char>(with[i])));
                if (at + 8 <= size) {
                    EXPECT_EQ(run, at) << size << " " << at << " " << int(other);
                }
            }
        }
    }
}

}  // namespace
}  // namespace kodrun::json_fields
