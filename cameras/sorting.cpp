#include "cameras/sorting.h"

#include <algorithm>
#include <numeric>

#include "cameras/radix_sort.h"
#include "cameras/sort_keys.h"

namespace velmora {
namespace {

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

}  // namespace

int CompareAddressText(const Ipv4Address& first, const Ipv4Address& second) {
    return Sign(first <=> second);
}

bool IsSortableColumn(CameraColumn column) {
    return KeyWidth(column) != 0;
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
