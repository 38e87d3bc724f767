/*
 * Turns one "--upload-..." option at a time into fields of UploadServerOptions, and tells from
 * them whether a given camera misbehaves in a given way. ParseUploadOption matches the name, reads
 * the value and stores it; the two fault options share the helpers that read a camera list after
 * '@', and HasFault looks up what they stored. A caller needs both the result and `error`: false
 * is a foreign name, true with a message is a bad value, true without one is success. Nothing here
 * clears `error`, so it must be empty on entry.
 */
#include "camsim/upload_options.h"

#include <algorithm>
#include <charconv>

namespace velmora::camsim {
namespace {

// The faults that --upload-fault names; false-100 has an option of its own.
constexpr std::string_view kFaultNames[] = {"drop", "no-finish", "stranger", "slow-read",
                                            "early-100"};

// "I,J,.." after an option's '@': the camera indices, or the error.
std::optional<std::string> ParseIndices(std::string_view name, std::string_view list,
                                        std::vector<std::size_t>& cameras) {
    if (list.empty()) {
        return std::string(name) + ": no camera index after '@'";
    }
    // Each round takes the text before the next comma. "0,12" gives "0" and leaves "12", where
    // find returns npos, so substr takes the rest and the round is the last. "3," leaves an empty
    // item, which is refused, and "3x" fails because from_chars stops before the item's end.
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        std::size_t index = 0;
        const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), index);
        if (item.empty() || ec != std::errc() || end != item.data() + item.size()) {
            return std::string(name) + ": '" + std::string(item) + "' is not a camera index";
        }
        cameras.push_back(index);
        if (comma == std::string_view::npos) {
            return std::nullopt;
        }
        list = list.substr(comma + 1);
    }
}

// The camera indices after '@' in VALUE (all cameras without one); false with
// the message in `error` when they do not read.
bool ParseCamerasAfterAt(std::string_view name, std::string_view value, std::size_t at,
                         std::vector<std::size_t>& cameras, std::string& error) {
    // `cameras` stays empty here, which HasFault reads as every camera. A bare '@' cannot end up
    // the same way, as ParseIndices refuses an empty list.
    if (at == std::string_view::npos) {
        return true;
    }
    if (auto bad = ParseIndices(name, value.substr(at + 1), cameras)) {
        error = std::move(*bad);
        return false;
    }
    return true;
}

}  // namespace

const char* const kUploadUsage =
    "  --upload-cameras N      the first N cameras take firmware uploads on their HTTP port\n"
    "                          (default 256; 0: none)\n"
    "  --progress-port PORT    where write progress goes on the uploader (default 59165)\n"
    "  --write-step-ms MS      between two write-progress datagrams (default 20)\n"
    "  --slow-read-bps N       reading speed of the slow-read, early-100 and false-100 faults\n"
    "                          (default 1048576)\n"
    "  --upload-hash on|off    hash each upload for the log (default on)\n"
    "  --upload-fault F[@I,..] misbehave on uploads: drop, no-finish, stranger, slow-read or\n"
    "                          early-100 (reports 100 on the request head, then reads the\n"
    "                          body slowly through a 16 KiB window and reports 10, 60, 100),\n"
    "                          on every camera or on the listed camera indices (from 0)\n"
    "  --upload-false-100 FRACTION[@I,..]\n"
    "                          read the body slowly through a 16 KiB window (as early-100),\n"
    "                          report a false 100 once FRACTION of it (0 to 1, e.g. 0.7) is\n"
    "                          read, and after the whole body the real progress 0, 10, ..,\n"
    "                          100; on every camera or on the listed camera indices\n";

// Three states per fault: no list is off, an empty list is on for all cameras, a filled one is on
// for its indices alone. With {0, 3} stored, camera 3 has the fault and camera 1 does not.
bool UploadServerOptions::HasFault(UploadFault fault, std::size_t camera) const {
    const auto& cameras = faults[static_cast<std::size_t>(fault)];
    return cameras && (cameras->empty() ||
                       std::find(cameras->begin(), cameras->end(), camera) != cameras->end());
}

bool ParseUploadOption(std::string_view name, std::string_view value, UploadServerOptions& options,
                       std::string& error) {
    // The digits must run to the end of `value` and both bounds are allowed; "20ms", "-1" and an
    // empty value fail. A failure sets `error` but does not leave ParseUploadOption, so the
    // options must not be used once `error` is set.
    auto number = [&](std::uint64_t& out, std::uint64_t minimum, std::uint64_t maximum) {
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), out);
        if (ec != std::errc() || end != value.data() + value.size() || out < minimum ||
            out > maximum) {
            error = std::string(name) + " takes a number from " + std::to_string(minimum) + " to " +
                    std::to_string(maximum);
        }
    };
    std::uint64_t n = 0;
    if (name == "--upload-cameras") {
        number(n, 0, 100000);
        options.cameraLimit = n;
    } else if (name == "--progress-port") {
        number(n, 1, 65535);
        options.progressPort = static_cast<std::uint16_t>(n);
    } else if (name == "--write-step-ms") {
        number(n, 0, 600000);
        options.writeStep = std::chrono::milliseconds(n);
    } else if (name == "--slow-read-bps") {
        number(n, 1, std::uint64_t{1} << 40);
        options.slowReadBytesPerSecond = n;
    } else if (name == "--upload-hash") {
        if (value != "on" && value != "off") {
            error = "--upload-hash takes on or off";
        }
        options.hash = value == "on";
    } else if (name == "--upload-fault") {
        const std::size_t at = value.find('@');
        const std::string_view faultName = value.substr(0, at);
        const auto found = std::find(std::begin(kFaultNames), std::end(kFaultNames), faultName);
        if (found == std::end(kFaultNames)) {
            error = "--upload-fault takes drop, no-finish, stranger, slow-read or early-100";
            return true;
        }
        std::vector<std::size_t> cameras;
        if (!ParseCamerasAfterAt(name, value, at, cameras, error)) {
            return true;
        }
        // The position in kFaultNames serves as the UploadFault value, so both must keep the same
        // order: "stranger" is at 2, as is kStranger. Naming a fault again replaces its list,
        // while different faults add up.
        options.faults[static_cast<std::size_t>(found - std::begin(kFaultNames))] =
            std::move(cameras);
    } else if (name == "--upload-false-100") {
        const std::size_t at = value.find('@');
        const std::string_view fraction = value.substr(0, at);
        double share = -1;
        const auto [end, ec] =
            std::from_chars(fraction.data(), fraction.data() + fraction.size(), share);
        // The range test is negated so that NaN, which from_chars can read from "nan", is refused
        // too: both comparisons with it are false.
        if (fraction.empty() || ec != std::errc() || end != fraction.data() + fraction.size() ||
            !(share >= 0 && share <= 1)) {
            error = "--upload-false-100 takes a fraction from 0 to 1 of the body, such as 0.7";
            return true;
        }
        std::vector<std::size_t> cameras;
        if (!ParseCamerasAfterAt(name, value, at, cameras, error)) {
            return true;
        }
        // Both fields change only after the fraction and the list have been read, so a refused
        // option leaves the earlier setting whole.
        options.falseHundredAt = share;
        options.faults[static_cast<std::size_t>(UploadFault::kFalse100)] = std::move(cameras);
    } else {
        return false;
    }
    return true;
}

}  // namespace velmora::camsim
