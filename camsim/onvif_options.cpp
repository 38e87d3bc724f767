#include "camsim/onvif_options.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "camsim/firmware_reboot.h"

namespace velmora::camsim {
namespace {

bool Contains(const std::vector<std::size_t>& indices, std::size_t camera) {
    return std::find(indices.begin(), indices.end(), camera) != indices.end();
}

template <typename Number>
bool ReadNumber(std::string_view text, Number low, Number high, Number& out) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

struct IndexListOption {
    std::string_view name;
    std::vector<std::size_t>* indices;
};

std::array<IndexListOption, 5> IndexLists(OnvifOptions& options) {
    return {{{"--onvif-only", &options.onvifOnly},
             {"--onvif-http-digest", &options.httpDigest},
             {"--onvif-basic-only", &options.basicOnly},
             {"--stale-xaddr", &options.staleXaddr},
             {"--onvif-garbage", &options.garbage}}};
}

std::string TakeUser(std::string_view value, OnvifOptions& options) {
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == value.size()) {
        return "--onvif-user takes USER:PASSWORD, both not empty";
    }
    options.user = std::string(value.substr(0, colon));
    options.password = std::string(value.substr(colon + 1));
    return {};
}

constexpr std::int64_t kMaxSkew = 10LL * 365 * 86400;
constexpr std::int64_t kMaxMs = 600'000;

// One option with a value; the message when it does not read.
std::string TakeValued(std::string_view name, std::string_view value, OnvifOptions& options) {
    for (const IndexListOption& list : IndexLists(options)) {
        if (list.name == name) {
            const auto error = ParseCameraIndices(value, *list.indices);
            return error ? std::string(name) + ": " + *error : std::string();
        }
    }
    if (name == "--onvif") {
        if (value == "all") {
            options.onvif.all = true;
            return {};
        }
        const auto error = ParseCameraIndices(value, options.onvif.indices);
        return error ? "--onvif: " + *error + " (or all)" : std::string();
    }
    if (name == "--onvif-user") {
        return TakeUser(value, options);
    }
    std::int64_t number = 0;
    if (name == "--onvif-port") {
        if (!ReadNumber<std::int64_t>(value, 1, 65535, number)) {
            return "--onvif-port takes a port from 1 to 65535, not '" + std::string(value) + "'";
        }
        options.discoveryPort = static_cast<std::uint16_t>(number);
        return {};
    }
    if (name == "--clock-skew-s") {
        if (!ReadNumber<std::int64_t>(value, -kMaxSkew, kMaxSkew, number)) {
            return "--clock-skew-s takes whole seconds from -" + std::to_string(kMaxSkew) + " to " +
                   std::to_string(kMaxSkew) + ", not '" + std::string(value) + "'";
        }
        options.clockSkewSeconds = number;
        return {};
    }
    if (!ReadNumber<std::int64_t>(value, 0, kMaxMs, number)) {
        return std::string(name) + " takes milliseconds from 0 to " + std::to_string(kMaxMs) +
               ", not '" + std::string(value) + "'";
    }
    (name == "--onvif-slow-ms" ? options.slow : options.probeDelay) =
        std::chrono::milliseconds(number);
    return {};
}

constexpr std::string_view kValued[] = {
    "--onvif",
    "--onvif-only",
    "--onvif-user",
    "--onvif-http-digest",
    "--onvif-basic-only",
    "--onvif-port",
    "--clock-skew-s",
    "--stale-xaddr",
    "--onvif-slow-ms",
    "--onvif-garbage",
    "--onvif-delay-ms",
};

}  // namespace

bool CameraPick::Has(std::size_t camera) const {
    return all || Contains(indices, camera);
}

bool OnvifOptions::Speaks(std::size_t camera) const {
    return onvif.Has(camera) || OnlyOnvif(camera);
}

bool OnvifOptions::OnlyOnvif(std::size_t camera) const {
    return Contains(onvifOnly, camera);
}

std::optional<std::string> TakeOnvifOption(std::span<const std::string_view> arguments,
                                           std::size_t& i, OnvifOptions& options) {
    const std::string_view name = arguments[i];
    if (name == "--onvif-no-bye") {
        options.bye = false;
        return std::string();
    }
    if (std::find(std::begin(kValued), std::end(kValued), name) == std::end(kValued)) {
        return std::nullopt;
    }
    if (i + 1 >= arguments.size()) {
        return std::string(name) + " needs a value";
    }
    return TakeValued(name, arguments[++i], options);
}

std::optional<std::string> CheckOnvifIndices(const OnvifOptions& options, std::size_t count) {
    OnvifOptions copy = options;
    const auto named = IndexLists(copy);
    std::vector<IndexListOption> lists(named.begin(), named.end());
    lists.push_back({"--onvif", &copy.onvif.indices});
    for (const IndexListOption& list : lists) {
        for (const std::size_t index : *list.indices) {
            if (index >= count) {
                return std::string(list.name) + ": camera index " + std::to_string(index) +
                       " is beyond the " + std::to_string(count) +
                       " cameras (indices count from 0)";
            }
        }
    }
    return std::nullopt;
}

const char* const kOnvifUsage =
    "ONVIF (WS-Discovery and the device service on each camera's HTTP port):\n"
    "  --onvif I,..|all        these cameras also answer WS-Discovery probes and serve\n"
    "                          /onvif/device_service (SOAP 1.2) beside the firmware upload\n"
    "  --onvif-only I,..       these cameras speak ONVIF only: silent to the record search\n"
    "                          and deaf to its configuration requests\n"
    "  --onvif-user USER:PASSWORD  every call but GetSystemDateAndTime and GetHostname\n"
    "                          needs a WS-Security UsernameToken (PasswordDigest, Created\n"
    "                          within 5 minutes of the camera's clock, each nonce once);\n"
    "                          without it no login is asked\n"
    "  --onvif-http-digest I,.. these cameras demand HTTP Digest (SHA-256 and MD5) instead\n"
    "  --onvif-basic-only I,.. these cameras offer only HTTP Basic\n"
    "  --onvif-port P          the WS-Discovery port bound and announced to (3702)\n"
    "  --onvif-delay-ms MS     a multicast probe is answered after a random 0..MS ms (0)\n"
    "  --clock-skew-s S        every camera's clock runs S seconds from this machine's\n"
    "  --stale-xaddr I,..      these cameras announce XAddrs on another host\n"
    "  --onvif-slow-ms MS      every device-service reply waits MS ms\n"
    "  --onvif-garbage I,..    these cameras answer a probe with a malformed, a DOCTYPE, a\n"
    "                          foreign and a 65507-byte datagram before their ProbeMatches\n"
    "  --onvif-no-bye          no Bye when camsim stops (a Hello is sent at the start)\n";

}  // namespace velmora::camsim
