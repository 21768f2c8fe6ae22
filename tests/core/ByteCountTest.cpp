/*
 * Pins how a byte count is written for people, in steps of 1000 with decimals from MB up where
 * needed; 999'499 stays "999 KB", while 999'999 rounds up into "1 MB".
 */
#include "core/ByteCount.h"

#include <gtest/gtest.h>

#include <utility>

TEST(ByteCount, SizesAreWrittenInDecimalUnits) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1'500, "2 KB"},
        {999'499, "999 KB"},
        {999'999, "1 MB"},
        {1'500'000, "1.5 MB"},
        {2'000'000, "2 MB"},
        {1'530'000'000, "1.53 GB"},
        {1'750'000'000, "1.75 GB"},
        {3'500'000'000, "3.5 GB"},
        {2'000'000'000'000, "2 TB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(byteCountText(bytes), text) << bytes;
}
