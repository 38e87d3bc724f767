/*
 * Asks whether devices answer for a list of IPv4 addresses, first through one arping process per
 * address and, where arping gives no verdict, through the kernel's neighbour table. ProbeAddresses
 * starts the processes before it waits for the first of them, so they run side by side against one
 * deadline. The indices arping could not settle go to AskTheNeighbourTable, which sends each
 * address a datagram, sleeps once, dumps the table over netlink and lets JudgeNeighbour replace
 * the finding. Findings are matched to addresses by index throughout, so their order must not
 * change.
 */
#include "protocol/address_probe.h"

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include <QDeadlineTimer>
#include <QProcess>

#include "protocol/address_text.h"
#include "protocol/local_addresses.h"
#include "protocol/netlink_parts.h"
#include "protocol/unique_fd.h"

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;

QStringList ArpingArguments(ProbeKind kind, const std::string& card, const Ipv4Address& address) {
    QStringList arguments;
    if (kind == ProbeKind::kDuplicate) {
        arguments << QStringLiteral("-D");
    }
    // Two probes a second apart, as a host that claims an address sends them.
    arguments << QStringLiteral("-c")
              << (kind == ProbeKind::kDuplicate ? QStringLiteral("2") : QStringLiteral("1"))
              << QStringLiteral("-w") << QStringLiteral("1") << QStringLiteral("-I")
              << QString::fromStdString(card)
              << QString::fromStdString(FormatDottedAddress(address));
    return arguments;
}

// Makes the kernel resolve the address: one datagram to its discard port.
void Nudge(const Ipv4Address& address) {
    // Non-blocking, so a full send buffer cannot hold up the loop over the pending addresses.
    const UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    // The octets already lie in network order, so they are copied without htonl.
    std::memcpy(&to.sin_addr.s_addr, address.data(), address.size());
    const char nothing = 0;
    ::sendto(fd.get(), &nothing, 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// One entry of an RTM_NEWNEIGH message, or nothing for one without an address.
std::optional<NeighbourEntry> ReadNeighbour(NetlinkBytes payload, std::uint64_t msPerTick) {
    // ReadNetlink copies without a bounds check, so a payload too short for the header has to be
    // turned away first.
    if (payload.size() < sizeof(ndmsg)) {
        return std::nullopt;
    }
    const auto message = ReadNetlink<ndmsg>(payload, 0);
    NeighbourEntry entry;
    entry.failed = (message.ndm_state & NUD_FAILED) != 0;
    // A link address counts only in these states. An entry that is incomplete or failed gets no
    // MAC, even if the attribute is present.
    const bool answered =
        (message.ndm_state & (NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE | NUD_PERMANENT)) !=
        0;
    bool haveAddress = false;
    // An attribute that overruns ends the walk, and what was read before it is kept.
    ForEachNetlinkAttribute(
        payload.subspan(NetlinkAlign(sizeof(ndmsg))), [&](unsigned type, NetlinkBytes data) {
            if (type == NDA_DST && data.size() == entry.address.size()) {
                std::memcpy(entry.address.data(), data.data(), data.size());
                haveAddress = true;
            } else if (type == NDA_LLADDR && data.size() == 6 && answered) {
                MacAddress mac;
                std::memcpy(mac.data(), data.data(), data.size());
                entry.mac = mac;
            } else if (type == NDA_CACHEINFO && data.size() >= sizeof(nda_cacheinfo)) {
                // The kernel gives the age of the last confirmation in ticks: 250 ticks of 10 ms
                // are 2500 ms. The product is taken in 64 bits so that a large age does not
                // overflow.
                entry.confirmedAgoMs =
                    std::uint64_t{ReadNetlink<nda_cacheinfo>(data, 0).ndm_confirmed} * msPerTick;
            }
        });
    return haveAddress ? std::optional(entry) : std::nullopt;
}

// The IPv4 neighbour table, by an RTM_GETNEIGH dump; empty when it cannot be read.
std::vector<NeighbourEntry> ReadNeighbours() {
    std::vector<NeighbourEntry> entries;
    const UniqueFd fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (!fd.valid()) {
        return entries;
    }
    struct {
        nlmsghdr header;
        ndmsg message;
    } request{};
    // 16 bytes of nlmsghdr and 12 of ndmsg lie together without padding, so the struct goes out as
    // one message of 28 bytes.
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETNEIGH;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.message.ndm_family = AF_INET;
    if (::send(fd.get(), &request, sizeof request, 0) < 0) {
        return entries;
    }
    // The cache's times count the clock ticks of user space.
    const long ticks = ::sysconf(_SC_CLK_TCK);
    // 100 ticks a second give 10 ms each, which is also the value used when sysconf fails.
    const std::uint64_t msPerTick = ticks > 0 ? 1000U / static_cast<std::uint64_t>(ticks) : 10U;
    std::vector<std::uint8_t> buffer(64 * 1024);
    // A dump may span several datagrams. Reading ends at the closing message, an error, 500 ms of
    // silence or a malformed datagram, and whatever was collected by then is returned.
    for (bool done = false; !done;) {
        pollfd wait{fd.get(), POLLIN, 0};
        if (::poll(&wait, 1, 500) <= 0) {
            break;
        }
        const ssize_t length = ::recv(fd.get(), buffer.data(), buffer.size(), 0);
        if (length <= 0) {
            break;
        }
        const bool whole = ForEachNetlinkMessage(
            NetlinkBytes(buffer.data(), static_cast<std::size_t>(length)),
            [&](const nlmsghdr& header, NetlinkBytes payload) {
                // The walk goes on to the end of the datagram after this, so the next branch tests
                // done to ignore entries behind the closing message.
                if (header.nlmsg_type == NLMSG_DONE || header.nlmsg_type == NLMSG_ERROR) {
                    done = true;
                } else if (header.nlmsg_type == RTM_NEWNEIGH && !done) {
                    if (auto entry = ReadNeighbour(payload, msPerTick)) {
                        entries.push_back(*entry);
                    }
                }
            });
        done = done || !whole;
    }
    return entries;
}

// What the neighbour table says of the addresses arping could not ask.
void AskTheNeighbourTable(std::vector<AddressFinding>& findings,
                          const std::vector<std::size_t>& pending, Clock::time_point deadline) {
    // Spares the sleep and the dump when arping settled every address.
    if (pending.empty()) {
        return;
    }
    // Taken before the first datagram, so that a reply to any of them falls after it.
    const auto began = Clock::now();
    for (const std::size_t index : pending) {
        Nudge(findings[index].address);
    }
    // A reply comes within milliseconds on a LAN; the budget bounds the wait.
    std::this_thread::sleep_until(std::min(deadline, began + std::chrono::milliseconds(500)));
    // In the same unit as confirmedAgoMs, so the two compare: with 500 ms since the start, an
    // entry confirmed 300 ms ago is news, one confirmed 4000 ms ago is not.
    const auto since = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count());
    const std::vector<NeighbourEntry> table = ReadNeighbours();
    for (const std::size_t index : pending) {
        const Ipv4Address address = findings[index].address;
        const auto entry = std::find_if(table.begin(), table.end(), [&](const NeighbourEntry& e) {
            return e.address == address;
        });
        // Replaces the whole finding; an address without a table entry is judged from nullopt.
        findings[index] = JudgeNeighbour(
            address, entry == table.end() ? std::nullopt : std::optional(*entry), since);
    }
}

}  // namespace

std::vector<AddressFinding> ProbeAddresses(std::span<const Ipv4Address> addresses, ProbeKind kind,
                                           const ProbeOptions& options) {
    const auto deadline = Clock::now() + options.budget;
    std::vector<AddressFinding> findings(addresses.size());
    std::vector<CardLink> links;
    ReadCardLinks(links);
    // The index is needed because addresses without a card start no process, so positions here and
    // in findings differ. QProcess can be neither copied nor moved, hence the pointer.
    struct Asking {
        std::size_t index;
        std::unique_ptr<QProcess> process;
    };
    std::vector<Asking> asking;
    std::vector<std::size_t> toTable;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        AddressFinding& finding = findings[i];
        finding.address = addresses[i];
        const std::optional<CardLink> card = ProbeCardFor(addresses[i], links);
        if (!card) {
            const bool onLoopback = addresses[i][0] == 127;
            finding.why = onLoopback ? "it is on loopback" : "no card of this PC is on its subnet";
            continue;
        }
        auto process = std::make_unique<QProcess>();
        process->setProgram(QString::fromStdString(options.arping));
        process->setArguments(ArpingArguments(kind, card->name, addresses[i]));
        // Returns without waiting for arping, which lets the probes overlap.
        process->start(QIODevice::ReadOnly);
        asking.push_back({i, std::move(process)});
    }
    for (Asking& ask : asking) {
        AddressFinding& finding = findings[ask.index];
        QProcess& process = *ask.process;
        if (!process.waitForStarted(static_cast<int>(
                std::max<std::int64_t>(0, QDeadlineTimer(deadline).remainingTime())))) {
            toTable.push_back(ask.index);  // arping is missing
            continue;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Earlier waits may have used up the budget, and QProcess takes -1 as "wait for ever", so
        // a negative rest is raised to 0.
        if (!process.waitForFinished(static_cast<int>(std::max<std::int64_t>(0, left.count())))) {
            process.kill();
            process.waitForFinished(100);
            finding.why = "arping did not finish in time";
            continue;
        }
        const QByteArray out = process.readAllStandardOutput();
        // The output decides, not the exit code. A reply for this address wins; without one,
        // "free" needs both a normal exit and a "Sent " line, since silence proves nothing if no
        // probe went out.
        if (const auto holder = ArpingReplyFrom(out.toStdString(), finding.address)) {
            finding.state = AddressState::kInUse;
            finding.holder = holder;
        } else if (process.exitStatus() == QProcess::NormalExit && out.contains("Sent ")) {
            finding.state = AddressState::kFree;
        } else {
            toTable.push_back(ask.index);  // it could not send
        }
    }
    // Runs once, after the loop, so the pending addresses share a single sleep and dump.
    AskTheNeighbourTable(findings, toTable, deadline);
    return findings;
}

}  // namespace velmora
