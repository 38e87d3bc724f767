// Probes the addresses named on stdin (one dotted address a line) as the
// duplicate-address check before an IP change does, and prints how long the
// whole probe took and what it found: the figure bench/address_probe_bench.sh
// reports, then one line per address. Run it only inside the test network's PC namespace.
#include <chrono>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "net/address_probe.h"
#include "protocol/address_text.h"

int main() {
    std::vector<velmora::Ipv4Address> addresses;
    for (std::string line; std::getline(std::cin, line);) {
        if (const auto address = velmora::ParseStrictAddress(line)) {
            addresses.push_back(*address);
        } else if (!line.empty()) {
            std::cerr << "address_probe_timer: not an address: " << line << '\n';
            return 2;
        }
    }
    const auto began = std::chrono::steady_clock::now();
    const std::vector<velmora::AddressFinding> findings =
        velmora::ProbeAddresses(addresses, velmora::ProbeKind::kDuplicate);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - began);
    std::size_t inUse = 0;
    std::size_t free = 0;
    std::map<std::string, std::size_t> cannotTell;
    for (const velmora::AddressFinding& finding : findings) {
        switch (finding.state) {
            case velmora::AddressState::kInUse:
                ++inUse;
                break;
            case velmora::AddressState::kFree:
                ++free;
                break;
            case velmora::AddressState::kCannotTell:
                ++cannotTell[finding.why];
                break;
        }
    }
    std::cout << "addresses " << addresses.size() << " probe_ms " << took.count() << " in_use "
              << inUse << " free " << free << '\n';
    for (const auto& [why, count] : cannotTell) {
        std::cout << "cannot_tell " << count << " (" << why << ")\n";
    }
    for (const velmora::AddressFinding& finding : findings) {
        const char* state = finding.state == velmora::AddressState::kInUse  ? "in_use"
                            : finding.state == velmora::AddressState::kFree ? "free"
                                                                            : "cannot_tell";
        std::cout << "finding " << velmora::FormatDottedAddress(finding.address) << ' ' << state
                  << '\n';
    }
    return 0;
}
