#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camsim/upload_options.h"

namespace velmora::camsim {
namespace {

TEST(CamsimUploadOptions, FalseHundredTakesAFractionAndCameraIndices) {
    const struct {
        const char* value;
        bool ok;
        double at;
        std::vector<std::size_t> cameras;  // empty: every camera
    } cases[] = {
        {"0.7", true, 0.7, {}},
        {"0", true, 0, {}},
        {"1", true, 1, {}},
        {"0.5@2", true, 0.5, {2}},
        {"0.25@0,3", true, 0.25, {0, 3}},
        {"1.5", false, 0, {}},
        {"-0.1", false, 0, {}},
        {"x", false, 0, {}},
        {"", false, 0, {}},
        {"0.7@", false, 0, {}},
        {"0.7@1,", false, 0, {}},
        {"0.7@a", false, 0, {}},
        {"nan", false, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        UploadServerOptions options;
        std::string error;
        ASSERT_TRUE(ParseUploadOption("--upload-false-100", c.value, options, error));
        EXPECT_EQ(error.empty(), c.ok) << error;
        if (!c.ok) {
            continue;
        }
        EXPECT_EQ(options.falseHundredAt, c.at);
        for (std::size_t camera = 0; camera < 5; ++camera) {
            const bool listed = c.cameras.empty() || std::find(c.cameras.begin(), c.cameras.end(),
                                                               camera) != c.cameras.end();
            EXPECT_EQ(options.HasFault(UploadFault::kFalse100, camera), listed) << camera;
            EXPECT_FALSE(options.HasFault(UploadFault::kEarly100, camera));
        }
    }
    UploadServerOptions options;
    std::string error;
    ASSERT_TRUE(ParseUploadOption("--upload-fault", "false-100", options, error));
    EXPECT_FALSE(error.empty()) << "false-100 needs its fraction, so it has an option of its own";
}

}  // namespace
}  // namespace velmora::camsim
