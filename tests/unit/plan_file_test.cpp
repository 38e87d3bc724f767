#include "plan/plan_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct ReadCase {
    const char* name;
    std::string text;
    std::size_t rows;
    std::size_t lastLine;   // line of the last row read
    std::string lastLabel;  // label of the last row
    std::string lastIp;
};

class PlanReadCases : public testing::TestWithParam<ReadCase> {};

TEST_P(PlanReadCases, ReadsTheRowsAndTheirLines) {
    const ReadCase& c = GetParam();
    const PlanReadResult result = ReadPlan(c.text);
    ASSERT_FALSE(result.failure) << FormatPlanIssue(*result.failure);
    ASSERT_EQ(result.plan.rows.size(), c.rows);
    const PlanRow& last = result.plan.rows.back();
    EXPECT_EQ(last.line, c.lastLine);
    EXPECT_EQ(last.field(PlanField::kLabel), c.lastLabel);
    EXPECT_EQ(last.field(PlanField::kIp), c.lastIp);
    EXPECT_EQ(last.field(PlanField::kMac), "AA:BB:CC:00:00:02");
}

INSTANTIATE_TEST_SUITE_P(
    Rfc4180, PlanReadCases,
    testing::Values(
        ReadCase{"lf", "mac,label,ip\nAA:BB:CC:00:00:01,a,10.0.0.1\nAA:BB:CC:00:00:02,b,10.0.0.2\n",
                 2, 3, "b", "10.0.0.2"},
        ReadCase{"crlf_no_final_break",
                 "mac,label,ip\r\nAA:BB:CC:00:00:01,a,10.0.0.1\r\nAA:BB:CC:00:00:02,b,10.0.0.2", 2,
                 3, "b", "10.0.0.2"},
        ReadCase{"bom_and_any_order", "\xEF\xBB\xBFip,MAC , Label\n10.0.0.2,AA:BB:CC:00:00:02,x\n",
                 1, 2, "x", "10.0.0.2"},
        ReadCase{"semicolon", "mac;label;ip\nAA:BB:CC:00:00:02;Gate 3, left;10.0.0.2\n", 1, 2,
                 "Gate 3, left", "10.0.0.2"},
        ReadCase{"quoted_separator_quote_and_break",
                 "mac,label,ip\n\"AA:BB:CC:00:00:02\",\"Gate \"\"3\"\",\nleft\",10.0.0.2\n", 1, 2,
                 "Gate \"3\",\nleft", "10.0.0.2"},
        ReadCase{"line_after_multiline_record",
                 "mac,label,ip\nAA:BB:CC:00:00:01,\"a\r\nb\",10.0.0.1\nAA:BB:CC:00:00:02,,\n", 2, 4,
                 "", ""},
        ReadCase{"blank_rows_skipped", "mac,label,ip\n\n,,\nAA:BB:CC:00:00:02,  b ,10.0.0.2\n\n", 1,
                 4, "b", "10.0.0.2"}),
    [](const testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.name); });

struct FailCase {
    const char* name;
    std::string text;
    std::size_t line;
    std::string reason;
};

class PlanFailCases : public testing::TestWithParam<FailCase> {};

TEST_P(PlanFailCases, RefusesWithLineAndReason) {
    const FailCase& c = GetParam();
    const PlanReadResult result = ReadPlan(c.text);
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->line, c.line);
    EXPECT_EQ(result.failure->text, c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, PlanFailCases,
    testing::Values(
        FailCase{"empty", "", 1, "the file is empty: a header with a mac column is needed"},
        FailCase{"no_mac_column", "label,ip\nx,10.0.0.1\n", 1, "the header has no mac column"},
        FailCase{"column_twice", "mac,ip,IP\n", 1, "column \"ip\" appears twice"},
        FailCase{"too_few_fields", "mac,ip\nAA:BB:CC:00:00:01,10.0.0.1\nAA:BB:CC:00:00:02\n", 3,
                 "1 fields where the header has 2"},
        FailCase{"unclosed_quote", "mac,label\nAA:BB:CC:00:00:01,\"open\n\nmore\n", 2,
                 "a quoted field is not closed"},
        FailCase{"text_after_quote", "mac,label\nAA:BB:CC:00:00:01,\"a\"b\n", 2,
                 "text after a closing quote"},
        FailCase{"quote_in_unquoted", "mac,label\nAA:BB:CC:00:00:01,a\"b\n", 2,
                 "a quote inside an unquoted field"},
        FailCase{"lone_carriage_return", "mac,label\rAA:BB:CC:00:00:01,a\n", 1,
                 "a carriage return without a line feed"},
        FailCase{"zero_byte", std::string("mac,label\nAA:BB:CC:00:00:01,a\0b\n", 32), 2,
                 "a zero byte (not a text file)"},
        FailCase{"field_too_long", "mac,label\nAA:BB:CC:00:00:01," + std::string(5000, 'x') + "\n",
                 2, "a field longer than 4096 bytes"}),
    [](const testing::TestParamInfo<FailCase>& param) { return std::string(param.param.name); });

TEST(PlanFile, UnknownColumnsAreKeptForTheCheckWithTheHeaderLine) {
    const PlanReadResult result = ReadPlan("\nmac,floor,ip\nAA:BB:CC:00:00:01,3,10.0.0.1\n");
    ASSERT_FALSE(result.failure);
    ASSERT_EQ(result.plan.unknownColumns.size(), 1u);
    EXPECT_EQ(result.plan.unknownColumns[0], (PlanIssue{2, "unknown column \"floor\""}));
    EXPECT_EQ(result.plan.rows.at(0).field(PlanField::kIp), "10.0.0.1");
}

TEST(PlanFile, FiveThousandRowsReadWithTheirLines) {
    std::string text = "mac,label,ip\r\n";
    for (int k = 0; k < 5000; ++k) {
        char row[64];
        std::snprintf(row, sizeof row, "AA:BB:CC:00:%02X:%02X,cam %d,10.1.%d.%d\r\n", k / 256,
                      k % 256, k, k / 250, k % 250 + 1);
        text += row;
    }
    const PlanReadResult result = ReadPlan(text);
    ASSERT_FALSE(result.failure);
    ASSERT_EQ(result.plan.rows.size(), 5000u);
    EXPECT_EQ(result.plan.rows[4999].line, 5001u);
    EXPECT_EQ(result.plan.rows[4999].field(PlanField::kLabel), "cam 4999");
}

TEST(PlanFile, TenMegabytesOfJunkAreRefusedWithALine) {
    const auto path = std::filesystem::path(testing::TempDir()) / "junk_plan.csv";
    {
        std::ofstream out(path, std::ios::binary);
        std::mt19937 random(7);
        std::string chunk(1 << 16, '\0');
        for (int k = 0; k < 160; ++k) {
            for (char& c : chunk) {
                c = static_cast<char>(random());
            }
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        }
    }
    ASSERT_GE(std::filesystem::file_size(path), 10u << 20);
    const PlanReadResult result = ReadPlanFile(path);
    ASSERT_TRUE(result.failure);
    EXPECT_GE(result.failure->line, 1u);
    EXPECT_TRUE(result.plan.rows.empty());
    std::filesystem::remove(path);
}

TEST(PlanFile, JunkAfterAValidHeaderStopsAtItsLine) {
    std::string text = "mac,ip\n";
    for (int k = 0; k < 200000; ++k) {
        text += "AA:BB:CC:00:00:01,x\n";
    }
    text += "\"never closed\n";
    text += std::string(1 << 20, 'y');
    const PlanReadResult result = ReadPlan(text);
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->line, kMaxPlanRows + 2) << result.failure->text;
    EXPECT_EQ(result.failure->text, "more than 100000 cameras");
}

TEST(PlanFile, UnreadableFileNamesThePath) {
    const PlanReadResult result = ReadPlanFile("/nonexistent/plan.csv");
    ASSERT_TRUE(result.failure);
    EXPECT_NE(result.failure->text.find("/nonexistent/plan.csv"), std::string::npos);
}

}  // namespace
}  // namespace velmora
