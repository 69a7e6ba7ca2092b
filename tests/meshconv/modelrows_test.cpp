#include "meshconv/modelrows.h"

#include <gtest/gtest.h>

#include <cstdint>

// A row passes from the heap to mapped pages and back as it grows, is copied and shrinks; every
// value stays where it was put.
TEST(ModelRowsTest, RowsKeepTheirValuesAcrossTheHeapAndMappedPages) {
  nxRow<int> row;
  const int count = 1 << 20;  // four megabytes: the last moves are between mappings
  for (int i = 0; i < count; i++) row.push_back(i * 7);
  nxRow<int> copy = row;
  for (int i = 0; i < count; i++) ASSERT_EQ(copy[size_t(i)], i * 7) << i;
  row.resize(100);
  row.shrink_to_fit();  // back on the heap
  for (int i = 0; i < 100; i++) ASSERT_EQ(row[size_t(i)], i * 7);
  nxRow<uint8_t> bytes(3 << 20, 0xAB);
  bytes.back() = 1;
  EXPECT_EQ(bytes[0], 0xAB);
  EXPECT_EQ(bytes[(3 << 20) - 1], 1);
}
