#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "context/ArchFileOrder.h"
#include "tests/support/CaseName.h"

namespace {

// Entry i of `jobs` is archive file i; `order` lists the archive files as
// they stand after ordering.
struct OrderCase {
    const char* name;
    std::vector<int32_t> jobs;
    std::vector<int32_t> order;
};
inline void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

const OrderCase c_orderCases[] = {
    {"empty list", {}, {}},
    {"single entry", {7}, {0}},
    {"newest job first", {5, 9, 7}, {1, 2, 0}},
    {"already newest first", {9, 7, 5}, {0, 1, 2}},
    {"ties keep their order", {4, 4, 4}, {0, 1, 2}},
    {"ties of two jobs interleaved", {5, 9, 5, 9, 5}, {1, 3, 0, 2, 4}},
    {"equal job ids spread apart", {3, 1, 8, 2, 3, 6, 1, 3}, {2, 5, 0, 4, 7, 3, 1, 6}},
    // Long enough that a sort which is not stable reorders ties.
    {"ties over a longer list",
     {2, 1, 2, 3, 1, 2, 3, 3, 1, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 1, 2, 3},
     {3, 6, 7, 11, 14, 17, 20, 23, 0, 2, 5, 9, 12, 15, 18, 22, 1, 4, 8, 10, 13, 16, 19, 21}},
    // The job id is signed: a negative one sorts below 0, however its bits read unsigned.
    {"signed comparison", {-1, 0, INT32_MIN, INT32_MAX, 1}, {3, 4, 1, 0, 2}},
    // Keys that differ only above the low byte.
    {"beyond one byte", {256, 1, 65536, 255, 70000}, {4, 2, 0, 3, 1}},
};

class ArchFileOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ArchFileOrderTest, OrdersByJobNewestFirstAndKeepsTies)
{
    const OrderCase& c = GetParam();
    std::vector<ArchFileListByTimeElement_t> files;
    for (size_t i = 0; i < c.jobs.size(); ++i) {
        ArchFileListByTimeElement_t entry;
        entry.m_archFileId = static_cast<int32_t>(i);
        entry.m_jobId = c.jobs[i];
        // Long enough to live on the heap: an entry must move whole.
        entry.m_name = "archive file name beyond the short-string buffer " + std::to_string(i);
        entry.m_copyId = static_cast<int32_t>(i) * 3;
        files.push_back(entry);
    }
    archorder::NewestJobFirst(files);
    std::vector<int32_t> order;
    for (const ArchFileListByTimeElement_t& entry : files) {
        order.push_back(entry.m_archFileId);
        ASSERT_GE(entry.m_archFileId, 0);
        const size_t from = static_cast<size_t>(entry.m_archFileId);
        ASSERT_LT(from, c.jobs.size());
        EXPECT_EQ(entry.m_jobId, c.jobs[from]);
        EXPECT_EQ(entry.m_name, "archive file name beyond the short-string buffer " + std::to_string(from));
        EXPECT_EQ(entry.m_copyId, entry.m_archFileId * 3);
    }
    EXPECT_EQ(order, c.order);
}

INSTANTIATE_TEST_SUITE_P(Table, ArchFileOrderTest, ::testing::ValuesIn(c_orderCases), CaseName());

}  // namespace
