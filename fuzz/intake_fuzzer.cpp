// Feeds a run of datagrams through the answer intake and checks that whatever
// is listed is a valid, unique camera whose texts match its record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "cameras/camera_list.h"

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The first byte of each datagram picks its length: mostly the valid ones, so
// the intake's own rules get exercised rather than the length check.
std::size_t NextLength(std::uint8_t selector) {
    switch (selector % 4) {
        case 0:
            return velmora::kPacketSize;
        case 1:
            return velmora::kShortPacketSize;
        default:
            return selector;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    CameraList list;
    std::size_t offered = 0;
    std::span<const std::uint8_t> rest(data, size);
    while (!rest.empty()) {
        const std::size_t length = std::min(NextLength(rest[0]), rest.size() - 1);
        const auto datagram = rest.subspan(1, length);
        rest = rest.subspan(1 + length);
        auto packet = SearchPacket::FromDatagram(datagram);
        if (!packet) {
            continue;
        }
        ++offered;
        const IntakeVerdict verdict = list.AcceptAnswer(*packet);
        Require(verdict == IntakeVerdict::kRejected || packet->op() == PKT_ANSWER ||
                packet->op() == PKT_ACK);
        if (offered % 3 == 0) {
            list.CommitStaged();
        }
    }
    list.CommitStaged();
    Require(list.size() <= offered);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const CameraRow& row = list.row(i);
        Require(row.record.hasMagic());
        Require(!row.record.firmwareVersion().starts_with("Ufi"));
        Require(list.FindByMac(row.record.macAddress()) == i);
        Require(row.text(CameraColumn::kMac) == FormatMacColumn(row.record.macAddress()));
        Require(row.text(CameraColumn::kNumber) == std::to_string(i + 1));
    }
    return 0;
}
