#include "cameras/window_labels.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(VersionLabelText, NumbersFollowTheLabelWithoutABlank) {
    const struct {
        const char* version;
        const char* label;
    } cases[] = {
        {"1.0.0.35", "Version :1.0.0.35"},
        {"2.10.300.4000", "Version :2.10.300.4000"},
        {"1.2", "Version :1.2.0.0"},
        {"7", "Version :7.0.0.0"},
        // Not a version: the label alone.
        {"", "Version :"},
        {"1.2.3.4.5", "Version :"},
        {"1..2", "Version :"},
        {"1.2.", "Version :"},
        {"1.x", "Version :"},
        {"-1.0", "Version :"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VersionLabelText(c.version), c.label) << c.version;
    }
}

}  // namespace
}  // namespace velmora
