/*
 * Checks the parts of a simulated firmware reboot: the version that follows an upload, the effect
 * of the reboot faults on one camera, and the parsing of camera index lists. The functions are
 * called directly, without a simulator or a clock.
 */
#include <gtest/gtest.h>

#include "camsim/firmware_reboot.h"

namespace velmora::camsim {
namespace {

TEST(CamsimReboot, NextVersionCountsTheLastDigitsUp) {
    // The last run of digits is raised and the text around it stays: "v2.3-beta" turns its 3 into
    // 4. A carry may lengthen the run, as 999 to 1000, and text without digits gets a 1 appended.
    const struct {
        const char* version;
        const char* next;
    } cases[] = {
        {"41", "42"},
        {"0", "1"},
        {"199", "200"},
        {"999", "1000"},
        {"4.1.9", "4.1.10"},
        {"v2.3-beta", "v2.4-beta"},
        {"", "1"},
        {"beta", "beta1"},
        // A field full of nines: the new leading digit pushes the first character out.
        {"V99999999999999999999", "100000000000000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NextFirmwareVersion(c.version), c.next) << c.version;
    }
}

TEST(CamsimReboot, OnlyAFinishedUploadChangesTheVersionAndFaultsApplyToTheirCameras) {
    // The first list is the cameras that never come back, the second those that keep their
    // version.
    const RebootFaults faults{{2}, {1}};
    const struct {
        std::size_t index;
        bool afterFinish;
        const char* version;
        bool neverBack;
    } cases[] = {
        {0, true, "8", false},   // a good camera takes the new version
        {0, false, "7", false},  // rebooted without an upload: unchanged
        {1, true, "7", false},   // same-version
        {2, true, "8", true},    // never back, with the new version it will never show
        {2, false, "7", true},
    };
    for (const auto& c : cases) {
        SimCamera camera;
        camera.record.setFirmwareVersion("7");
        const RebootOutcome outcome = ApplyRebootOutcome(c.index, c.afterFinish, faults, camera);
        EXPECT_EQ(camera.record.firmwareVersion(), c.version) << c.index << ' ' << c.afterFinish;
        EXPECT_EQ(outcome.oldVersion, "7");
        EXPECT_EQ(outcome.newVersion, c.version);
        EXPECT_EQ(outcome.neverBack, c.neverBack);
        // A quietUntil at the end of the clock's range is how a camera stays silent for good.
        EXPECT_EQ(camera.quietUntil == SimClock::time_point::max(), c.neverBack);
    }
}

TEST(CamsimReboot, CameraIndexLists) {
    const struct {
        const char* text;
        std::vector<std::size_t> indices;
        bool ok;
    } cases[] = {
        {"3", {3}, true},  {"0,2,5", {0, 2, 5}, true}, {"", {}, false},   {"1,", {}, false},
        {",1", {}, false}, {"a", {}, false},           {"-1", {}, false},
    };
    for (const auto& c : cases) {
        std::vector<std::size_t> indices;
        // No camera count is passed, so an index too high for the simulator cannot be noticed at
        // this level; the option parser's tests cover that.
        const auto error = ParseCameraIndices(c.text, indices);
        EXPECT_EQ(!error.has_value(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(indices, c.indices) << c.text;
        }
    }
}

}  // namespace
}  // namespace velmora::camsim
