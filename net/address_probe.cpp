#include "net/address_probe.h"

#include <poll.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "net/local_addresses.h"
#include "net/neighbour_table.h"
#include "net/program_runs.h"
#include "protocol/address_text.h"

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;

// arping's own deadline (-w 1): it ends a second after it starts, or at the
// first reply.
constexpr std::chrono::milliseconds kArpingWait{1000};
// How long the neighbour table is given to hear a reply after a nudge.
constexpr std::chrono::milliseconds kNeighbourWait{500};
constexpr std::chrono::milliseconds kWindingUp{30};

std::vector<std::string> ArpingArguments(const std::string& arping, ProbeKind kind,
                                         const std::string& card, const Ipv4Address& address) {
    std::vector<std::string> arguments{arping};
    if (kind == ProbeKind::kDuplicate) {
        arguments.emplace_back("-D");
    }
    // Two probes a second apart, as a host that claims an address sends them.
    arguments.insert(arguments.end(), {"-c", kind == ProbeKind::kDuplicate ? "2" : "1", "-w", "1",
                                       "-I", card, FormatDottedAddress(address)});
    return arguments;
}

// Waits until `until`, or until the stop descriptor is readable; false then.
bool WaitUnlessStopped(Clock::time_point until, int stopFd) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) {
            return true;
        }
        pollfd wait{stopFd, POLLIN, 0};
        const int ready = ::poll(&wait, stopFd >= 0 ? 1 : 0, static_cast<int>(left.count()));
        if (ready > 0) {
            return false;
        }
    }
}

// The neighbour table's word on the addresses arping could not ask, each
// nudged at its time: only what was confirmed after its nudge counts.
void AskTheNeighbourTable(std::vector<AddressFinding>& findings,
                          const std::vector<std::pair<std::size_t, Clock::time_point>>& nudged) {
    if (nudged.empty()) {
        return;
    }
    const auto read = Clock::now();
    const std::vector<NeighbourEntry> table = ReadNeighbourTable();
    for (const auto& [index, when] : nudged) {
        const Ipv4Address address = findings[index].address;
        const auto entry = std::find_if(table.begin(), table.end(), [&](const NeighbourEntry& e) {
            return e.address == address;
        });
        const auto since = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(read - when).count());
        findings[index] = JudgeNeighbour(
            address, entry == table.end() ? std::nullopt : std::optional(*entry), since);
    }
}

}  // namespace

std::vector<AddressFinding> ProbeAddresses(std::span<const Ipv4Address> addresses, ProbeKind kind,
                                           const ProbeOptions& options) {
    const auto began = Clock::now();
    // Reaping what is killed and reading the table come after: they fit in
    // the last few milliseconds of the budget.
    const auto deadline = began + options.budget - kWindingUp;
    std::vector<AddressFinding> findings(addresses.size());
    std::vector<CardLink> links;
    ReadCardLinks(links);
    std::vector<std::size_t> asked;  // index into findings, by argument list
    std::vector<std::vector<std::string>> argumentLists;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        AddressFinding& finding = findings[i];
        finding.address = addresses[i];
        const std::optional<CardLink> card = ProbeCardFor(addresses[i], links);
        if (!card) {
            const bool onLoopback = addresses[i][0] == 127;
            finding.why = onLoopback ? "it is on loopback" : "no card of this PC is on its subnet";
            continue;
        }
        asked.push_back(i);
        argumentLists.push_back(ArpingArguments(options.arping, kind, card->name, addresses[i]));
    }
    if (asked.empty()) {
        return findings;
    }
    // arping waits a whole second of its own: one that starts later than this
    // would end after the budget.
    const auto startBy = std::max(began, deadline - kArpingWait - std::chrono::milliseconds(70));
    ProgramRuns runs;
    runs.Start(argumentLists, startBy);
    // Those arping cannot ask are nudged at once, while it asks for the others.
    std::vector<std::pair<std::size_t, Clock::time_point>> nudged;
    for (std::size_t k = 0; k < asked.size(); ++k) {
        if (runs.runs()[k].end == ProgramRun::End::kNotStarted) {
            NudgeNeighbour(findings[asked[k]].address);
            nudged.emplace_back(asked[k], Clock::now());
        }
    }
    runs.Wait(deadline, options.stopFd);
    if (runs.stopped()) {
        for (const std::size_t index : asked) {
            findings[index].why = "the probe was stopped";
        }
        return findings;
    }
    for (std::size_t k = 0; k < asked.size(); ++k) {
        const ProgramRun& run = runs.runs()[k];
        AddressFinding& finding = findings[asked[k]];
        if (run.end == ProgramRun::End::kNotStarted) {
            continue;
        }
        if (run.end == ProgramRun::End::kKilled) {
            finding.why = "arping did not finish in time";
        } else if (const auto holder = ArpingReplyFrom(run.output, finding.address)) {
            finding.state = AddressState::kInUse;
            finding.holder = holder;
        } else if ((run.exitCode == 0 || run.exitCode == 1) &&
                   run.output.find("Sent ") != std::string::npos) {
            finding.state = AddressState::kFree;
        } else {
            NudgeNeighbour(finding.address);  // it could not send
            nudged.emplace_back(asked[k], Clock::now());
        }
    }
    if (nudged.empty()) {
        return findings;
    }
    // A reply comes within milliseconds on a LAN; the budget bounds the wait.
    const auto lastNudge = nudged.back().second;
    if (!WaitUnlessStopped(std::min(deadline, lastNudge + kNeighbourWait), options.stopFd)) {
        for (const auto& [index, when] : nudged) {
            findings[index].why = "the probe was stopped";
        }
        return findings;
    }
    AskTheNeighbourTable(findings, nudged);
    return findings;
}

}  // namespace velmora
