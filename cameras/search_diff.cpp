#include "cameras/search_diff.h"

#include "protocol/address_text.h"

namespace velmora {
namespace {

MacAddress MacOf(std::uint64_t key) {
    MacAddress mac{};
    for (std::size_t i = mac.size(); i-- > 0; key >>= 8) {
        mac[i] = static_cast<std::uint8_t>(key & 0xff);
    }
    return mac;
}

}  // namespace

std::vector<std::uint64_t> MacKeysOf(const CameraList& cameras) {
    std::vector<std::uint64_t> keys;
    keys.reserve(cameras.size());
    for (const CameraRow& row : cameras.rows()) {
        keys.push_back(MacKey(row.record.macAddress()));
    }
    return keys;
}

SearchDiff DiffSearches(const std::vector<std::uint64_t>& previous, const CameraList& current) {
    SearchDiff diff;
    const std::unordered_set<std::uint64_t> before(previous.begin(), previous.end());
    std::unordered_set<std::uint64_t> now;
    now.reserve(current.size());
    for (const CameraRow& row : current.rows()) {
        const std::uint64_t key = MacKey(row.record.macAddress());
        now.insert(key);
        if (!before.contains(key)) {
            diff.newMacs.insert(key);
        }
    }
    for (const std::uint64_t key : previous) {
        if (!now.contains(key)) {
            diff.gone.push_back(MacOf(key));
        }
    }
    return diff;
}

std::string GoneDetails(const SearchDiff& diff) {
    if (diff.gone.empty()) {
        return {};
    }
    std::string text = "Gone since the previous search:";
    for (std::size_t i = 0; i < diff.gone.size(); ++i) {
        text += (i == 0 ? " " : ", ") + FormatMacColumn(diff.gone[i]);
    }
    return text;
}

}  // namespace velmora
