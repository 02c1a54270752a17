// Page blocks: a large block given up is taken again by the next that fits, with the values a
// new array asks for; a block much larger than asked stays for a larger picture.
#include <gtest/gtest.h>

#include <cstdint>

#include "page_block.h"

namespace graph3d {
namespace {

constexpr std::size_t kMegabyte = std::size_t{1} << 20;

TEST(PageBlock, AFrameTakesTheBlockTheLastOneGaveUp) {
  const std::uint8_t* first = nullptr;
  {
    PageBlock block(3 * kMegabyte);
    first = block.data();
    block.data()[0] = 7;
  }
  PageArray<float> again(3 * kMegabyte / sizeof(float), 0.5f);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(again.data()), first);
  // Kept memory is handed out with the values asked for, not the last frame's.
  for (std::size_t at = 0; at < again.size(); at += 4099)
    ASSERT_EQ(again[at], 0.5f) << at;
}

TEST(PageBlock, AMuchLargerBlockIsNotSpentOnASmallOne) {
  const std::uint8_t* large = nullptr;
  {
    PageBlock block(32 * kMegabyte);
    large = block.data();
  }
  const PageBlock small(2 * kMegabyte);
  EXPECT_NE(small.data(), large);
  const PageBlock fitting(30 * kMegabyte);
  EXPECT_EQ(fitting.data(), large);
}

TEST(PageBlock, CopiesAndMovesKeepTheContents) {
  PageArray<std::uint32_t> values(kMegabyte, 3u);
  values[12345] = 9;
  PageArray<std::uint32_t> moved(std::move(values));
  EXPECT_EQ(moved[12345], 9u);
  EXPECT_EQ(moved.size(), kMegabyte);
  PageBlock block(5);
  block.data()[4] = 42;
  const PageBlock copy(block);
  EXPECT_EQ(copy.data()[4], 42);
  EXPECT_NE(copy.data(), block.data());
}

}  // namespace
}  // namespace graph3d
