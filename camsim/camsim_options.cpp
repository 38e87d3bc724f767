#include "camsim/camsim_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "camsim/address_blocks.h"
#include "camsim/firmware_reboot.h"
#include "protocol/address_text.h"

namespace velmora::camsim {

const char* const kUsage =
    "usage: velmora-camsim --count N [--first-ip 127.0.10.1] [--interface lo]...\n"
    "                      [--short-every K] [--bad-every K] [--ignore-requests-every K]\n"
    "                      [--jitter-ms J] [--answer-every K] [--flood-macs RATE]\n"
    "                      [--ack-quiet-ms MS] [--reboot-quiet-ms MS] [--log FILE]\n"
    "                      [--never-back I,..] [--same-version I,..]\n"
    "                      [--ignore-factory I,..] [--ignore-reboot I,..] [--no-run-time I,..]\n"
    "                      [--seed S] [--print-cameras]\n"
    "Simulates N cameras on loopback, each answering search requests from its own\n"
    "127.x address, until SIGINT or SIGTERM. Several of them may run at once, each\n"
    "with its own --first-ip range: every one hears every request.\n"
    "  --first-ip A       the first camera's address; the others follow it\n"
    "  --interface NAME   join the search group on NAME; give it again for more\n"
    "                     interfaces (lo when none is given)\n"
    "In a test network, a network namespace whose links are all loopback or\n"
    "virtual (veth, bridge, tun, dummy; see scripts/test-network), the cameras may\n"
    "also join other interfaces and take addresses in 198.18.0.0/15 or\n"
    "169.254.0.0/16, which the namespace routes to lo. Anywhere else, and for any\n"
    "other address, they refuse and name the link that is not virtual.\n"
    "  --short-every K    every K-th camera sends the 231-byte answer (no run time)\n"
    "  --bad-every K      every K-th camera also sends a corrupt answer with a MAC of its own\n"
    "  --ignore-requests-every K  every K-th camera ignores every configuration request\n"
    "                     (IP change, DHCP, Auto IP, reboot, factory set, MAC change)\n"
    "  --jitter-ms J      each answer waits a random 0..J ms\n"
    "  --answer-every K   the cameras answer only every K-th search request heard\n"
    "  --flood-macs RATE  from the first search on, also send RATE answers a second\n"
    "                     (1 to 1000000), each with a MAC never sent before, from\n"
    "                     the first camera's address to whoever searched last\n"
    "  --ack-quiet-ms MS  an acknowledged camera stays silent for MS ms\n"
    "  --reboot-quiet-ms MS  a rebooted camera stays silent for MS ms (3000)\n"
    "A camera's run time counts on in seconds from its start; a reboot or a factory\n"
    "set silences it for its reboot time and it comes back counting from 0.\n"
    "A camera rebooted after an upload that reported 100 comes back with its version\n"
    "counted up by one: the last run of digits in the version text plus one\n"
    "(\"4.1.9\" becomes \"4.1.10\"). Rebooted otherwise it keeps its version.\n"
    "A factory set brings back the camera's address, gateway, net mask, DNS and mode\n"
    "flags of the start; its MAC and version stay.\n"
    "Camera indices count from 0:\n"
    "  --never-back I,..     these cameras never answer again after a reboot\n"
    "  --same-version I,..   these cameras come back from a finished upload unchanged\n"
    "  --ignore-factory I,.. these cameras ignore a factory set\n"
    "  --ignore-reboot I,..  these cameras ignore a reboot request\n"
    "  --no-run-time I,..    these cameras send the 231-byte answer (no run time)\n"
    "  --zero-run-time I,..  these cameras send the whole answer with run time 0\n"
    "  --answer-twice I,..   these cameras answer each search twice, the second time\n"
    "                        with the record they started with (stale)\n"
    "  --same-mac I,J        camera J answers with camera I's MAC from its own address;\n"
    "                        requests to that MAC reach camera I only\n"
    "Requests addressed to a camera's MAC change it: IP change, DHCP, Auto IP, MAC\n"
    "change, reboot and factory set, each logged. A camera keeps sending from its\n"
    "own address whatever address it is given.\n"
    "  --log FILE         one JSON line per datagram received\n"
    "  --print-cameras    print the cameras as JSON lines and exit\n"
    "  -h, --help         print these options and exit\n";

namespace {

constexpr std::uint64_t kMaxFloodPerSecond = 1'000'000;

// Accepts plain decimal digits only. from_chars skips no spaces and takes no sign for an unsigned
// type, and the end check refuses leftovers: "12x" stops at the x and fails. Empty text and
// numbers beyond 64 bits come back as errors, so they fail as well.
std::optional<std::uint64_t> ReadNumber(std::string_view text, std::uint64_t maximum) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > maximum) {
        return std::nullopt;
    }
    return value;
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
    "--answer-every",
    "--flood-macs",
    "--never-back",
    "--same-version",
    "--ignore-factory",
    "--ignore-reboot",
    "--no-run-time",
    "--zero-run-time",
    "--answer-twice",
    "--same-mac",
};

// The options that name cameras by index, with where each keeps its list.
struct IndexListOption {
    std::string_view name;
    // Refers to the list inside the caller's options, so an entry must not outlive them.
    std::vector<std::size_t>& indices;
};

std::array<IndexListOption, 7> IndexListOptions(CamsimOptions& options) {
    return {{{"--never-back", options.rebootFaults.neverBack},
             {"--same-version", options.rebootFaults.sameVersion},
             {"--ignore-factory", options.evidenceFaults.ignoreFactory},
             {"--ignore-reboot", options.evidenceFaults.ignoreReboot},
             {"--no-run-time", options.evidenceFaults.noRunTime},
             {"--zero-run-time", options.evidenceFaults.zeroRunTime},
             {"--answer-twice", options.evidenceFaults.answerTwice}}};
}

// The pointer leads into `options`, not into the temporary table, so it stays valid after the
// loop. Null means the name is not an index list option.
std::vector<std::size_t>* IndexListOf(std::string_view name, CamsimOptions& options) {
    for (const IndexListOption& option : IndexListOptions(options)) {
        if (option.name == name) {
            return &option.indices;
        }
    }
    return nullptr;
}

// An index beyond the cameras would silently make the fault hit no camera.
std::optional<std::string> CheckIndicesInRange(CamsimOptions& options) {
    for (const IndexListOption& option : IndexListOptions(options)) {
        for (const std::size_t index : option.indices) {
            // Indices start at 0, so with a count of 10 the last valid one is 9 and 10 is refused.
            if (index >= options.count) {
                return std::string(option.name) + ": camera index " + std::to_string(index) +
                       " is beyond the " + std::to_string(options.count) +
                       " cameras (indices count from 0)";
            }
        }
    }
    return std::nullopt;
}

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
        if (const auto onvif = TakeOnvifOption(arguments, i, options.onvif)) {
            if (!onvif->empty()) {
                return *onvif;
            }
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
            if (!BlockOf(*address)) {
                return "--first-ip must lie in 127.0.0.0/8, or in a test network in "
                       "198.18.0.0/15 or 169.254.0.0/16: simulated cameras never leave this "
                       "machine";
            }
            options.firstIp = *address;
        } else if (name == "--interface") {
            if (value.empty()) {
                return "--interface needs a name";
            }
            auto& names = options.interfaceNames;
            if (std::find(names.begin(), names.end(), value) != names.end()) {
                // The group can be joined only once on an interface.
                return "--interface " + std::string(value) + " is given twice";
            }
            names.emplace_back(value);
        } else if (name == "--short-every" || name == "--bad-every" ||
                   name == "--ignore-requests-every") {
            const auto every = number(kMaxCameraCount);
            if (!every) {
                return badNumber(0, kMaxCameraCount);
            }
            (name == "--short-every" ? options.shortEvery
             : name == "--bad-every" ? options.badEvery
                                     : options.ignoreEvery) = *every;
        } else if (name == "--answer-every") {
            const auto every = number(kMaxCameraCount);
            if (!every || *every == 0) {
                return badNumber(1, kMaxCameraCount);
            }
            options.answerEvery = *every;
        } else if (name == "--flood-macs") {
            const auto rate = number(kMaxFloodPerSecond);
            if (!rate || *rate == 0) {
                return badNumber(1, kMaxFloodPerSecond);
            }
            options.floodPerSecond = *rate;
        } else if (name == "--jitter-ms" || name == "--ack-quiet-ms" ||
                   name == "--reboot-quiet-ms") {
            const auto ms = number(kMaxMs);
            if (!ms) {
                return badNumber(0, kMaxMs);
            }
            (name == "--jitter-ms"      ? options.jitter
             : name == "--ack-quiet-ms" ? options.ackQuiet
                                        : options.rebootQuiet) = std::chrono::milliseconds(*ms);
        } else if (auto* indices = IndexListOf(name, options)) {
            if (const auto error = ParseCameraIndices(value, *indices)) {
                return std::string(name) + ": " + *error;
            }
        } else if (name == "--same-mac") {
            std::vector<std::size_t> pair;
            if (const auto error = ParseCameraIndices(value, pair)) {
                return "--same-mac: " + *error;
            }
            if (pair.size() != 2 || pair[0] == pair[1]) {
                return "--same-mac takes two camera indices I,J";
            }
            options.sameMac.push_back({pair[0], pair[1]});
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
    if (options.interfaceNames.empty()) {
        options.interfaceNames.emplace_back("lo");
    }
    for (const SameMacPair& pair : options.sameMac) {
        if (std::max(pair.original, pair.clone) >= options.count) {
            return "--same-mac: a camera index is beyond the " + std::to_string(options.count) +
                   " cameras (indices count from 0)";
        }
    }
    const auto outOfRange = CheckIndicesInRange(options);
    return outOfRange ? outOfRange : CheckOnvifIndices(options.onvif, options.count);
}

}  // namespace velmora::camsim
