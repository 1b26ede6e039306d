#include "common/result.hpp"

#include <gtest/gtest.h>

namespace kodrun {
namespace {

Result<int> Failing(ErrorKind kind) {
    return fail(kind, "no types found for platform '{}'", "X");
}

TEST(Error, TextStaysExactAndTheKindTravelsBeside) {
    const Result<int> found_nothing = Failing(ErrorKind::NotFound);
    ASSERT_FALSE(found_nothing);
    EXPECT_EQ(found_nothing.error(), Error::Of(ErrorKind::NotFound, "no types found for platform 'X'"));
    EXPECT_STREQ(ErrorKindName(found_nothing.error().kind), "not found");
    // Passing an error on keeps its kind; the same text of another kind is another error.
    const Result<void> passed_on = fail(found_nothing.error());
    EXPECT_EQ(passed_on.error().kind, ErrorKind::NotFound);
    EXPECT_NE(found_nothing.error(), Error::Of(ErrorKind::IO, found_nothing.error().text));
}

}  // namespace
}  // namespace kodrun
