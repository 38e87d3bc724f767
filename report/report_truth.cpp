#include "report/report_truth.h"

#include <optional>

#include "protocol/address_text.h"
#include "verify/outcome.h"

namespace velmora {
namespace {

// The record's value of a journal settings key, in the journal's own form.
std::optional<std::string> ValueOf(const JournalSettings& shown, const SearchPacket& record,
                                   const std::string& key) {
    if (key == "mac") {
        return FormatMacColumn(record.macAddress());
    }
    if (key == "version") {
        return record.firmwareVersion();
    }
    const auto found = shown.find(key);
    return found == shown.end() ? std::nullopt : std::optional(found->second);
}

bool Same(const std::string& key, const std::string& asked, const std::string& now) {
    if (key == "mac") {
        // The journal may write a MAC in another case or separator than the table.
        const auto parsed = ParseStrictMac(asked);
        return parsed ? FormatMacColumn(*parsed) == now : asked == now;
    }
    return asked == now;
}

}  // namespace

std::vector<SettingDrift> DriftOf(const JournalSettings& asked, const SearchPacket& record) {
    const JournalSettings shown = JournalSettingsOf(record);
    std::vector<SettingDrift> drift;
    for (const auto& [key, value] : asked) {
        const std::optional<std::string> now = ValueOf(shown, record, key);
        if (now && !Same(key, value, *now)) {
            drift.push_back({key, value, *now});
        }
    }
    return drift;
}

std::string ChangedSinceText(const JournalSettings& asked, const std::string& outcome,
                             const SearchPacket& record) {
    if (outcome != OutcomeStatusText(OutcomeStatus::kVerified)) {
        return {};
    }
    std::string text;
    for (const SettingDrift& drift : DriftOf(asked, record)) {
        text += (text.empty() ? "" : ", ") + drift.key + " " + drift.asked + " -> " + drift.now;
    }
    return text;
}

}  // namespace velmora
