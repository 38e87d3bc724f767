#include "camsim/camsim_options.h"

#include <charconv>
#include <limits>

#include "camsim/firmware_reboot.h"
#include "protocol/address_text.h"

namespace velmora::camsim {

const char* const kUsage =
    "usage: velmora-camsim --count N [--first-ip 127.0.10.1] [--interface lo]\n"
    "                      [--short-every K] [--bad-every K] [--ignore-requests-every K]\n"
    "                      [--jitter-ms J]\n"
    "                      [--ack-quiet-ms MS] [--reboot-quiet-ms MS] [--log FILE]\n"
    "                      [--seed S] [--print-cameras]\n"
    "Simulates N cameras on loopback, each answering search requests from its own\n"
    "127.x address, until SIGINT or SIGTERM.\n"
    "  --short-every K    every K-th camera sends the 231-byte answer (no run time)\n"
    "  --bad-every K      every K-th camera also sends a corrupt answer with a MAC of its own\n"
    "  --ignore-requests-every K  every K-th camera ignores every configuration request\n"
    "                     (IP change, DHCP, Auto IP, reboot, factory set, MAC change)\n"
    "  --jitter-ms J      each answer waits a random 0..J ms\n"
    "  --ack-quiet-ms MS  an acknowledged camera stays silent for MS ms\n"
    "  --reboot-quiet-ms MS  a rebooted camera stays silent for MS ms (3000)\n"
    "A camera rebooted after an upload that reported 100 comes back with its run\n"
    "time restarted and its version counted up by one: the last run of digits in\n"
    "the version text plus one (\"4.1.9\" becomes \"4.1.10\"). Rebooted otherwise it\n"
    "keeps its version.\n"
    "  --never-back I,..   these cameras (indices from 0) never answer again after a reboot\n"
    "  --same-version I,.. these cameras come back from a finished upload unchanged\n"
    "Requests addressed to a camera's MAC change it: IP change, DHCP, Auto IP, MAC\n"
    "change, reboot and factory set, each logged. A camera keeps sending from its\n"
    "own 127.x address whatever address it is given.\n"
    "  --log FILE         one JSON line per datagram received\n"
    "  --print-cameras    print the cameras as JSON lines and exit\n";

namespace {

std::optional<std::uint64_t> ReadNumber(std::string_view text, std::uint64_t maximum) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > maximum) {
        return std::nullopt;
    }
    return value;
}

bool IsLoopback(const Ipv4Address& address) {
    return address[0] == 127;
}

constexpr std::string_view kValueOptions[] = {
    "--count",
    "--first-ip",
    "--interface",
    "--short-every",
    "--bad-every",
    "--jitter-ms",
    "--ack-quiet-ms",
    "--log",
    "--seed",
    "--reboot-quiet-ms",
    "--ignore-requests-every",
    "--never-back",
    "--same-version",
};

bool TakesValue(std::string_view name) {
    for (const std::string_view option : kValueOptions) {
        if (option == name) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::string> ParseCamsimOptions(std::span<const std::string_view> arguments,
                                              CamsimOptions& options) {
    bool haveCount = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view name = arguments[i];
        if (name == "--help" || name == "-h") {
            options.help = true;
            return std::nullopt;
        }
        if (name == "--print-cameras") {
            options.printCameras = true;
            continue;
        }
        if (std::string uploadError;
            i + 1 < arguments.size() &&
            ParseUploadOption(name, arguments[i + 1], options.upload, uploadError)) {
            if (!uploadError.empty()) {
                return uploadError;
            }
            ++i;
            continue;
        }
        if (!TakesValue(name)) {
            return "unknown option '" + std::string(name) + "'";
        }
        if (i + 1 >= arguments.size()) {
            return std::string(name) + " needs a value";
        }
        const std::string_view value = arguments[++i];
        auto number = [&](std::uint64_t maximum) -> std::optional<std::uint64_t> {
            return ReadNumber(value, maximum);
        };
        auto badNumber = [&](std::uint64_t low, std::uint64_t high) {
            return std::string(name) + " takes a whole number from " + std::to_string(low) +
                   " to " + std::to_string(high) + ", not '" + std::string(value) + "'";
        };
        constexpr std::uint64_t kMaxMs = 24ULL * 3600 * 1000;
        if (name == "--count") {
            const auto count = number(kMaxCameraCount);
            if (!count || *count == 0) {
                return badNumber(1, kMaxCameraCount);
            }
            options.count = *count;
            haveCount = true;
        } else if (name == "--first-ip") {
            const auto address = ParseStrictAddress(value);
            if (!address) {
                return "--first-ip takes a dotted address, not '" + std::string(value) + "'";
            }
            if (!IsLoopback(*address)) {
                return "--first-ip must lie in 127.0.0.0/8: simulated cameras never leave this "
                       "machine";
            }
            options.firstIp = *address;
        } else if (name == "--interface") {
            if (value.empty()) {
                return "--interface needs a name";
            }
            options.interfaceName = value;
        } else if (name == "--short-every" || name == "--bad-every" ||
                   name == "--ignore-requests-every") {
            const auto every = number(kMaxCameraCount);
            if (!every) {
                return badNumber(0, kMaxCameraCount);
            }
            (name == "--short-every" ? options.shortEvery
             : name == "--bad-every" ? options.badEvery
                                     : options.ignoreEvery) = *every;
        } else if (name == "--jitter-ms" || name == "--ack-quiet-ms" ||
                   name == "--reboot-quiet-ms") {
            const auto ms = number(kMaxMs);
            if (!ms) {
                return badNumber(0, kMaxMs);
            }
            (name == "--jitter-ms"      ? options.jitter
             : name == "--ack-quiet-ms" ? options.ackQuiet
                                        : options.rebootQuiet) = std::chrono::milliseconds(*ms);
        } else if (name == "--never-back" || name == "--same-version") {
            auto& indices = name == "--never-back" ? options.rebootFaults.neverBack
                                                   : options.rebootFaults.sameVersion;
            if (const auto error = ParseCameraIndices(value, indices)) {
                return std::string(name) + ": " + *error;
            }
        } else if (name == "--log") {
            if (value.empty()) {
                return "--log needs a file name";
            }
            options.logPath = std::string(value);
        } else if (name == "--seed") {
            const auto seed = number(std::numeric_limits<std::uint64_t>::max());
            if (!seed) {
                return badNumber(0, std::numeric_limits<std::uint64_t>::max());
            }
            options.seed = *seed;
        }
    }
    if (!haveCount) {
        return "--count is required";
    }
    return std::nullopt;
}

}  // namespace velmora::camsim
