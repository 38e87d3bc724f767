#include "cameras/sorting.h"

#include <algorithm>
#include <numeric>
#include <utility>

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

// How many leading key bytes a column can set; the rest stay zero.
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

constexpr std::size_t kPrefetchDistance = 16;

// Where in the record a column's field lies.
std::size_t FieldOffset(CameraColumn column) {
    switch (column) {
        case CameraColumn::kFirmware:
            return packet_offset::kFirmwareVersion;
        case CameraColumn::kMac:
            return packet_offset::kMacAddress;
        case CameraColumn::kIp:
            return static_cast<std::size_t>(Ipv4Field::kIpAddress);
        case CameraColumn::kGateway:
            return static_cast<std::size_t>(Ipv4Field::kGateway);
        case CameraColumn::kNetMask:
            return static_cast<std::size_t>(Ipv4Field::kNetMask);
        case CameraColumn::kDns1:
            return static_cast<std::size_t>(Ipv4Field::kDns1);
        case CameraColumn::kDns2:
            return static_cast<std::size_t>(Ipv4Field::kDns2);
        case CameraColumn::kHttp:
            return packet_offset::kHttpPort;
        case CameraColumn::kRtsp:
            return packet_offset::kRtspPort;
        case CameraColumn::kRunTime:
            return packet_offset::kRunTime;
        default:
            return 0;
    }
}

int Sign(std::strong_ordering order) {
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// A row's key and its place, as small as the keys allow, so that a long table
// stays in the caches. The complement of a key reverses its order and keeps
// equal keys equal, so a descending sort is as stable as an ascending one.
template <std::size_t Words>
struct WideEntry {
    std::array<std::uint64_t, Words> words;
    std::uint32_t row;

    void Set(const SortKey& key, bool ascending, std::uint32_t index) {
        for (std::size_t w = 0; w < Words; ++w) {
            words[w] = ascending ? key.words[w] : ~key.words[w];
        }
        row = index;
    }
    std::uint8_t byte(std::size_t at) const {
        return static_cast<std::uint8_t>(words[at / 8] >> (56 - 8 * (at % 8)));
    }
    std::uint32_t index() const { return row; }
};

// A key of at most four bytes and the row in one word.
struct PackedEntry {
    static constexpr std::size_t kMaxWidth = 4;
    std::uint64_t value;

    void Set(const SortKey& key, bool ascending, std::uint32_t index) {
        const std::uint64_t high = ascending ? key.words[0] : ~key.words[0];
        value = (high & 0xFFFF'FFFF'0000'0000u) | index;
    }
    std::uint8_t byte(std::size_t at) const {
        return static_cast<std::uint8_t>(value >> (56 - 8 * at));
    }
    std::uint32_t index() const { return static_cast<std::uint32_t>(value); }
};

// Stable least-significant-byte-first radix sort over the keys' first `width`
// bytes: linear in the rows. A byte that is the same in every key costs no
// pass.
template <typename Entry>
void RadixSort(std::vector<Entry>& entries, std::size_t width) {
    const std::size_t count = entries.size();
    std::vector<std::array<std::uint32_t, 256>> histograms(width);
    for (auto& histogram : histograms) {
        histogram.fill(0);
    }
    for (const Entry& entry : entries) {
        for (std::size_t at = 0; at < width; ++at) {
            ++histograms[at][entry.byte(at)];
        }
    }
    std::vector<Entry> scratch(count);
    for (std::size_t at = width; at-- > 0;) {
        auto& histogram = histograms[at];
        if (histogram[entries.front().byte(at)] == count) {
            continue;
        }
        std::uint32_t next = 0;
        for (auto& bucket : histogram) {
            next += std::exchange(bucket, next);
        }
        for (const Entry& entry : entries) {
            scratch[histogram[entry.byte(at)]++] = entry;
        }
        entries.swap(scratch);
    }
}

// `keyOf(i)` gives row i's key, which the entry type must have room for.
template <typename Entry, typename KeyOf>
std::vector<std::size_t> SortByKeys(std::size_t count, bool ascending, std::size_t width,
                                    KeyOf keyOf) {
    std::vector<Entry> entries(count);
    for (std::size_t i = 0; i < count; ++i) {
        entries[i].Set(keyOf(i), ascending, static_cast<std::uint32_t>(i));
    }
    RadixSort(entries, width);
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) {
        order[i] = entries[i].index();
    }
    return order;
}

}  // namespace

int CompareAddressText(const Ipv4Address& first, const Ipv4Address& second) {
    return Sign(first <=> second);
}

bool IsSortableColumn(CameraColumn column) {
    return KeyWidth(column) != 0;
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

int CompareRows(const SearchPacket& first, const SearchPacket& second, CameraColumn column,
                bool ascending) {
    const int order = Sign(MakeSortKey(first, column) <=> MakeSortKey(second, column));
    return ascending ? order : -order;
}

namespace {

// The sort over any row storage: recordAt(i) is the record shown at place i.
template <typename RecordAt>
std::vector<std::size_t> SortOrderOf(std::size_t count, const RecordAt& recordAt,
                                     CameraColumn column, bool ascending) {
    const std::size_t width = KeyWidth(column);
    if (width == 0 || count < 2) {
        std::vector<std::size_t> order(count);
        std::iota(order.begin(), order.end(), std::size_t{0});
        return order;
    }
    if (column != CameraColumn::kFirmware) {
        const std::size_t line = FieldOffset(column);
        const auto keyOf = [&](std::size_t i) {
            // A long table is far out of the caches and its rows are large: the
            // field of the row some way on is fetched while this one is read.
            if (i + kPrefetchDistance < count) {
                __builtin_prefetch(recordAt(i + kPrefetchDistance).bytes().data() + line);
            }
            return MakeSortKey(recordAt(i), column);
        };
        if (width <= PackedEntry::kMaxWidth) {
            return SortByKeys<PackedEntry>(count, ascending, width, keyOf);
        }
        return SortByKeys<WideEntry<1>>(count, ascending, width, keyOf);
    }
    // Version texts are mostly short: the key words past the longest are zero
    // and need neither room nor passes.
    std::vector<SortKey> keys;
    keys.reserve(count);
    std::size_t words = 1;
    for (std::size_t i = 0; i < count; ++i) {
        const SortKey& key = keys.emplace_back(MakeSortKey(recordAt(i), column));
        while (words < key.words.size() && key.words[words] != 0) {
            ++words;
        }
    }
    const std::size_t used = std::min(width, 8 * words);
    const auto keyOf = [&keys](std::size_t i) { return keys[i]; };
    switch (words) {
        case 1:
            return SortByKeys<WideEntry<1>>(keys.size(), ascending, used, keyOf);
        case 2:
            return SortByKeys<WideEntry<2>>(keys.size(), ascending, used, keyOf);
        default:
            return SortByKeys<WideEntry<3>>(keys.size(), ascending, used, keyOf);
    }
}

}  // namespace

std::vector<std::size_t> SortOrder(const CameraList& rows, CameraColumn column, bool ascending) {
    return SortOrderOf(
        rows.size(), [&rows](std::size_t i) -> const SearchPacket& { return rows.row(i).record; },
        column, ascending);
}

std::vector<std::size_t> SortOrder(const std::vector<CameraRow>& rows, CameraColumn column,
                                   bool ascending) {
    return SortOrderOf(
        rows.size(), [&rows](std::size_t i) -> const SearchPacket& { return rows[i].record; },
        column, ascending);
}

}  // namespace velmora
