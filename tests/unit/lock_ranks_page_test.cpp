// THREADS.md's table of the locks and core/LockRanks.h name the same locks
// at the same ranks: the page cannot drift from the code.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "RankPages.h"
#include "core/LockRanks.h"

namespace {

// Rank to the lock's name, the first word of the constant's comment.
std::map<int, std::string> HeaderRanks(const std::string &header) {
    std::map<int, std::string> ranks;
    const std::regex constant(R"(constexpr int k\w+ = (\d+);\s*// ([^\s,]+))");
    std::istringstream lines(header);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, match, constant)) ranks[std::stoi(match[1])] = match[2];
    }
    return ranks;
}

// Rank to the lock's cell, from the rows of the table that follows the
// page's heading of the locks.
std::map<int, std::string> PageRanks(const std::string &page) {
    std::map<int, std::string> ranks;
    const std::size_t section = page.find("## The locks");
    if (section == std::string::npos) return ranks;
    const std::regex row(R"(^\| (\d+) \| ([^|]*) \|)");
    std::istringstream lines(page.substr(section));
    std::string line;
    std::smatch match;
    bool inTable = false;
    while (std::getline(lines, line)) {
        if (line.rfind("|", 0) != 0) {
            if (inTable) break;  // the table's end
            continue;
        }
        inTable = true;
        if (std::regex_search(line, match, row)) ranks[std::stoi(match[1])] = match[2];
    }
    return ranks;
}

}  // namespace

TEST(LockRanksPageTest, ThePageNamesEveryRankedLockAtItsRank) {
    const std::map<int, std::string> header = HeaderRanks(kLockRanksHeader);
    const std::map<int, std::string> page = PageRanks(kThreadsPage);
    ASSERT_FALSE(header.empty());
    // What the program compiles: the parse of the header reads the same.
    EXPECT_EQ(header.count(lockrank::kDeliveryTurn), 1u);
    EXPECT_EQ(header.count(lockrank::kNotices), 1u);
    EXPECT_EQ(header.rbegin()->first, lockrank::kNotices) << "the highest rank";
    std::map<int, std::string> pageRanksOnly;
    std::map<int, std::string> headerRanksOnly;
    for (const auto &entry : page) pageRanksOnly[entry.first] = "";
    for (const auto &entry : header) headerRanksOnly[entry.first] = "";
    EXPECT_EQ(pageRanksOnly, headerRanksOnly) << "the same ranks on both";
    for (const auto &entry : header) {
        SCOPED_TRACE("rank " + std::to_string(entry.first));
        const auto row = page.find(entry.first);
        if (row == page.end()) continue;
        EXPECT_NE(row->second.find("`" + entry.second + "`"), std::string::npos)
            << "the page's row names " << row->second << ", the header " << entry.second;
    }
}
