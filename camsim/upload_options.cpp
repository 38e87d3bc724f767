#include "camsim/upload_options.h"

#include <algorithm>
#include <charconv>

namespace velmora::camsim {
namespace {

constexpr std::string_view kFaultNames[kUploadFaultCount] = {"drop", "no-finish", "stranger",
                                                             "slow-read", "early-100"};

}  // namespace

const char* const kUploadUsage =
    "  --upload-cameras N      the first N cameras take firmware uploads on their HTTP port\n"
    "                          (default 256; 0: none)\n"
    "  --progress-port PORT    where write progress goes on the uploader (default 59165)\n"
    "  --write-step-ms MS      between two write-progress datagrams (default 20)\n"
    "  --slow-read-bps N       reading speed of the slow-read and early-100 faults\n"
    "                          (default 1048576)\n"
    "  --upload-hash on|off    hash each upload for the log (default on)\n"
    "  --upload-fault F[@I,..] misbehave on uploads: drop, no-finish, stranger, slow-read or\n"
    "                          early-100 (reports 100 on the request head, then reads the\n"
    "                          body slowly through a 16 KiB window and reports 10, 60, 100),\n"
    "                          on every camera or on the listed camera indices (from 0)\n";

bool UploadServerOptions::HasFault(UploadFault fault, std::size_t camera) const {
    const auto& cameras = faults[static_cast<std::size_t>(fault)];
    return cameras && (cameras->empty() ||
                       std::find(cameras->begin(), cameras->end(), camera) != cameras->end());
}

bool ParseUploadOption(std::string_view name, std::string_view value, UploadServerOptions& options,
                       std::string& error) {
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
        std::string_view list = at == std::string_view::npos ? "" : value.substr(at + 1);
        while (!list.empty()) {
            const std::size_t comma = list.find(',');
            const std::string_view item = list.substr(0, comma);
            std::size_t index = 0;
            const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), index);
            if (ec != std::errc() || end != item.data() + item.size()) {
                error = "--upload-fault: '" + std::string(item) + "' is not a camera index";
                return true;
            }
            cameras.push_back(index);
            list = comma == std::string_view::npos ? "" : list.substr(comma + 1);
        }
        if (at != std::string_view::npos && cameras.empty()) {
            error = "--upload-fault: no camera index after '@'";
            return true;
        }
        options.faults[static_cast<std::size_t>(found - std::begin(kFaultNames))] =
            std::move(cameras);
    } else {
        return false;
    }
    return true;
}

}  // namespace velmora::camsim
