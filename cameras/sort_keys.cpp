#include "cameras/sort_keys.h"

#include "cameras/sorting.h"

namespace velmora {
namespace {

constexpr std::size_t kKeyBytes = sizeof(SortKey::words);
constexpr std::uint32_t kSecondsPerDay = 86400;

class KeyWriter {
  public:
    void Put(std::uint8_t byte) {
        m_key.words[m_at / 8] |= std::uint64_t{byte} << (56 - 8 * (m_at % 8));
        ++m_at;
    }
    template <typename Bytes>
    void PutAll(const Bytes& bytes) {
        for (const auto byte : bytes) {
            if (m_at == kKeyBytes) {
                return;
            }
            Put(static_cast<std::uint8_t>(byte));
        }
    }
    void PutBe32(std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            Put(static_cast<std::uint8_t>(value >> shift));
        }
    }
    // The top `bits` of the first word.
    void PutBits(std::uint64_t value, int bits) { m_key.words[0] = value << (64 - bits); }
    const SortKey& key() const { return m_key; }

  private:
    SortKey m_key;
    std::size_t m_at = 0;
};

// The run-time text as a number in the same order, without making the text:
// "%u Day ( %02u:%02u:%02u )" orders by the day count's digits as text (a
// count that ends first goes first: a blank sorts before a digit), then by
// the time of day; "0000:00:00" falls after every "0 Day" and before "1 Day".
// Each digit takes four bits as digit + 1, with 0 for "ended".
constexpr int kRunTimeKeyBits = 5 * 4 + 17;

std::uint64_t RunTimeKey(std::uint32_t seconds) {
    std::uint64_t digits = 0;
    if (seconds == 0) {
        digits = 0x11000;  // "00..." beside the "0 " of "0 Day"
    } else {
        char text[8];
        int length = 0;
        for (std::uint32_t days = seconds / kSecondsPerDay; length == 0 || days != 0; days /= 10) {
            text[length++] = static_cast<char>(days % 10);
        }
        for (int i = 0; i < 5; ++i) {
            digits = digits << 4 | (i < length ? std::uint64_t(text[length - 1 - i]) + 1 : 0);
        }
    }
    return digits << 17 | (seconds % kSecondsPerDay);
}

}  // namespace

std::size_t KeyWidth(CameraColumn column) {
    switch (column) {
        case CameraColumn::kFirmware:
            return kFirmwareVersionSize;
        case CameraColumn::kMac:
            return 6;
        case CameraColumn::kRunTime:
            return (kRunTimeKeyBits + 7) / 8;
        case CameraColumn::kIp:
        case CameraColumn::kGateway:
        case CameraColumn::kNetMask:
        case CameraColumn::kDns1:
        case CameraColumn::kDns2:
        case CameraColumn::kHttp:
        case CameraColumn::kRtsp:
            return 4;
        default:
            return 0;
    }
}

SortKey MakeSortKey(const SearchPacket& record, CameraColumn column) {
    KeyWriter writer;
    switch (column) {
        case CameraColumn::kFirmware:
            writer.PutAll(record.firmwareVersion());
            break;
        case CameraColumn::kMac:
            writer.PutAll(record.macAddress());
            break;
        case CameraColumn::kIp:
            writer.PutAll(record.ipAddress());
            break;
        case CameraColumn::kGateway:
            writer.PutAll(record.gateway());
            break;
        case CameraColumn::kNetMask:
            writer.PutAll(record.netMask());
            break;
        case CameraColumn::kDns1:
            writer.PutAll(record.dns1());
            break;
        case CameraColumn::kDns2:
            writer.PutAll(record.dns2());
            break;
        // Ports order as the signed numbers the cells show. Flipping the sign
        // bit makes that an unsigned order, and unlike a difference of two
        // ports it cannot overflow into an inconsistent order.
        case CameraColumn::kHttp:
            writer.PutBe32(record.httpPort() ^ 0x8000'0000u);
            break;
        case CameraColumn::kRtsp:
            writer.PutBe32(record.rtspPort() ^ 0x8000'0000u);
            break;
        case CameraColumn::kRunTime:
            writer.PutBits(RunTimeKey(record.runTime()), kRunTimeKeyBits);
            break;
        default:
            break;
    }
    return writer.key();
}

}  // namespace velmora
