#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cameras/camera_columns.h"
#include "cameras/camera_list.h"
#include "protocol/search_packet.h"

namespace velmora {

// -1, 0 or 1: the four octets in wire order compared as unsigned numbers, which
// is the order of their zero-padded "%03d.%03d.%03d.%03d" texts.
int CompareAddressText(const Ipv4Address& first, const Ipv4Address& second);

// FW version to Run Time have a key; the number, UPDATE and mode columns
// compare every pair of rows as equal.
bool IsSortableColumn(CameraColumn column);

// What a column compares, as one big-endian string of 24 bytes compared byte by
// byte as unsigned values. The stored version text is zero-padded, which orders
// a text that ends first before its continuations; numbers are written most
// significant byte first; the run time is a number in the order of its text.
struct SortKey {
    std::array<std::uint64_t, 3> words{};
    friend auto operator<=>(const SortKey&, const SortKey&) = default;
};
SortKey MakeSortKey(const SearchPacket& record, CameraColumn column);

// -1 when the first row goes first, 1 when the second does, 0 when the column
// does not tell them apart.
int CompareRows(const SearchPacket& first, const SearchPacket& second, CameraColumn column,
                bool ascending);

// The rows' new order: result[i] is the old index of the row that goes to place
// i. Each row's key is built once; rows with equal keys keep their order.
std::vector<std::size_t> SortOrder(const CameraList& rows, CameraColumn column, bool ascending);
std::vector<std::size_t> SortOrder(const std::vector<CameraRow>& rows, CameraColumn column,
                                   bool ascending);

}  // namespace velmora
