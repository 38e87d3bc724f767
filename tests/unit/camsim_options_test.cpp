/*
 * Checks how the simulator's command line becomes a CamsimOptions, and with what error text a bad
 * line is refused. The tests hand a list of words to Parse, which returns an empty optional on
 * success and the error text otherwise, with the results left in the options passed by reference.
 * Most tests walk a table and take fresh options for each row, so that nothing parsed by one row
 * reaches the next.
 */
#include "camsim/camsim_options.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/address_text.h"

namespace velmora::camsim {
namespace {

// Taking a vector lets a test write its arguments as a braced list at the call. The views point at
// string literals, which outlive the call.
std::optional<std::string> Parse(const std::vector<std::string_view>& arguments,
                                 CamsimOptions& options) {
    return ParseCamsimOptions(arguments, options);
}

TEST(CamsimOptions, CameraListsGoToTheirOwnFault) {
    CamsimOptions options;
    // With a count of 6 the valid indices run from 0 to 5, so the 5 given here is the highest one
    // that passes. The five lists differ from one another, so a list stored in the wrong field
    // shows up as a mismatch.
    const auto error = Parse({"--count", "6", "--ignore-factory", "0,2", "--ignore-reboot", "5",
                              "--no-run-time", "1,3,4", "--never-back", "2", "--same-version", "0"},
                             options);
    ASSERT_FALSE(error.has_value()) << *error;
    using Indices = std::vector<std::size_t>;
    EXPECT_EQ(options.evidenceFaults.ignoreFactory, (Indices{0, 2}));
    EXPECT_EQ(options.evidenceFaults.ignoreReboot, (Indices{5}));
    EXPECT_EQ(options.evidenceFaults.noRunTime, (Indices{1, 3, 4}));
    EXPECT_EQ(options.rebootFaults.neverBack, (Indices{2}));
    EXPECT_EQ(options.rebootFaults.sameVersion, (Indices{0}));
}

TEST(CamsimOptions, BadCameraListsAreRefusedWithTheirOptionNamed) {
    // Indices start at 0, so with five cameras 4 is the last valid one and 5 is already refused.
    // The misspelt option at the end has a valid name as its beginning, which must not be enough
    // to match.
    const struct {
        std::vector<std::string_view> arguments;
        const char* message;
    } cases[] = {
        {{"--count", "5", "--ignore-factory"}, "--ignore-factory needs a value"},
        {{"--count", "5", "--ignore-reboot", ""}, "--ignore-reboot: no camera index"},
        {{"--count", "5", "--no-run-time", "1,"},
         "--no-run-time: a camera index is missing after ','"},
        {{"--count", "5", "--ignore-factory", "1,,2"},
         "--ignore-factory: '' is not a camera index"},
        {{"--count", "5", "--ignore-reboot", "x"}, "--ignore-reboot: 'x' is not a camera index"},
        {{"--count", "5", "--no-run-time", "-1"}, "--no-run-time: '-1' is not a camera index"},
        {{"--count", "5", "--ignore-reboot", "5"},
         "--ignore-reboot: camera index 5 is beyond the 5 cameras"},
        // The count may come after the list.
        {{"--no-run-time", "0,9", "--count", "5"},
         "--no-run-time: camera index 9 is beyond the 5 cameras"},
        {{"--count", "5", "--never-back", "7"}, "--never-back: camera index 7 is beyond"},
        {{"--ignore-factory", "0"}, "--count is required"},
        {{"--count", "5", "--ignore-factorys", "0"}, "unknown option '--ignore-factorys'"},
    };
    for (const auto& c : cases) {
        CamsimOptions options;
        const auto error = Parse(c.arguments, options);
        ASSERT_TRUE(error.has_value()) << c.message;
        // The expected text is searched for within the error, so a row may give just its
        // beginning, as the --never-back row does.
        EXPECT_NE(error->find(c.message), std::string::npos) << *error;
    }
}

TEST(CamsimOptions, EachInterfaceIsJoinedAndLoopbackIsTheDefault) {
    const struct {
        std::vector<std::string_view> arguments;
        std::vector<std::string> interfaces;
    } cases[] = {
        {{"--count", "1"}, {"lo"}},
        {{"--count", "1", "--interface", "sw"}, {"sw"}},
        {{"--interface", "to-a", "--count", "1", "--interface", "to-b"}, {"to-a", "to-b"}},
    };
    for (const auto& c : cases) {
        CamsimOptions options;
        const auto error = Parse(c.arguments, options);
        ASSERT_FALSE(error.has_value()) << *error;
        // The whole vector is compared: the order on the command line is kept, and a named
        // interface replaces the default "lo" instead of joining it.
        EXPECT_EQ(options.interfaceNames, c.interfaces);
    }
    CamsimOptions options;
    const auto twice =
        Parse({"--count", "1", "--interface", "to-a", "--interface", "to-a"}, options);
    ASSERT_TRUE(twice.has_value());
    EXPECT_EQ(*twice, "--interface to-a is given twice");
}

// The link check at start decides whether the test blocks may be used; the
// options refuse every other address at once.
TEST(CamsimOptions, FirstIpLiesInLoopbackOrATestBlock) {
    const struct {
        std::string_view firstIp;
        bool accepted;
    } cases[] = {
        {"127.0.10.1", true},     {"198.18.32.1", true},     {"198.19.255.254", true},
        {"169.254.20.1", true},   {"198.17.255.254", false}, {"198.20.0.1", false},
        {"169.253.255.1", false}, {"169.255.0.1", false},    {"10.0.0.1", false},
        {"192.168.1.10", false},  {"128.0.0.1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstIp);
        CamsimOptions options;
        const auto error = Parse({"--count", "1", "--first-ip", c.firstIp}, options);
        if (c.accepted) {
            ASSERT_FALSE(error.has_value()) << *error;
            // Formatting the stored address back to text shows that its four bytes were kept in
            // order, not merely that the option was accepted.
            EXPECT_EQ(FormatDottedAddress(options.firstIp), c.firstIp);
        } else {
            ASSERT_TRUE(error.has_value());
            EXPECT_NE(error->find("--first-ip must lie in 127.0.0.0/8, or in a test network in "
                                  "198.18.0.0/15 or 169.254.0.0/16"),
                      std::string::npos)
                << *error;
        }
    }
}

TEST(CamsimOptions, UsageNamesEveryCameraList) {
    const std::string usage = kUsage;
    for (const char* name : {"--never-back I,..", "--same-version I,..", "--ignore-factory I,..",
                             "--ignore-reboot I,..", "--no-run-time I,.."}) {
        EXPECT_NE(usage.find(name), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace velmora::camsim
