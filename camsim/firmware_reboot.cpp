#include "camsim/firmware_reboot.h"

#include <algorithm>
#include <charconv>

#include "camsim/json_line.h"
#include "protocol/address_text.h"

namespace velmora::camsim {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool Contains(const std::vector<std::size_t>& indices, std::size_t index) {
    return std::find(indices.begin(), indices.end(), index) != indices.end();
}

}  // namespace

std::string NextFirmwareVersion(std::string_view version) {
    std::string next(version);
    std::size_t end = next.size();
    while (end > 0 && !IsDigit(next[end - 1])) {
        --end;
    }
    if (end == 0) {
        next += '1';
    } else {
        std::size_t i = end;
        while (i > 0 && IsDigit(next[i - 1]) && next[i - 1] == '9') {
            next[--i] = '0';
        }
        if (i > 0 && IsDigit(next[i - 1])) {
            ++next[i - 1];
        } else {
            next.insert(i, 1, '1');
        }
    }
    // What the field cannot hold goes from the front, keeping the counted digits.
    if (next.size() > kFirmwareVersionSize) {
        next.erase(0, next.size() - kFirmwareVersionSize);
    }
    return next;
}

RebootOutcome ApplyRebootOutcome(std::size_t index, bool afterFinishedUpload,
                                 const RebootFaults& faults, SimCamera& camera) {
    RebootOutcome outcome;
    outcome.oldVersion = camera.record.firmwareVersion();
    outcome.newVersion = outcome.oldVersion;
    if (afterFinishedUpload && !Contains(faults.sameVersion, index)) {
        outcome.newVersion = NextFirmwareVersion(outcome.oldVersion);
        camera.record.setFirmwareVersion(outcome.newVersion);
    }
    if (Contains(faults.neverBack, index)) {
        outcome.neverBack = true;
        camera.quietUntil = SimClock::time_point::max();
    }
    return outcome;
}

std::string FormatRebootLine(const RebootOutcome& outcome, const SimCamera& camera,
                             bool afterFinishedUpload, std::int64_t elapsedMs) {
    JsonLine json;
    json["t_ms"] = elapsedMs;
    json["event"] = "firmware";
    json["mac"] = FormatMacText(camera.record.macAddress());
    json["ip"] = FormatDottedAddress(camera.address);
    json["after_finish"] = afterFinishedUpload;
    json["old_version"] = ByteText(outcome.oldVersion);
    json["new_version"] = ByteText(outcome.newVersion);
    json["never_back"] = outcome.neverBack;
    return LineText(json);
}

std::optional<std::string> ParseCameraIndices(std::string_view text,
                                              std::vector<std::size_t>& indices) {
    indices.clear();
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        std::size_t index = 0;
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), index);
        if (item.empty() || error != std::errc() || end != item.data() + item.size()) {
            return "'" + std::string(item) + "' is not a camera index";
        }
        indices.push_back(index);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (comma != std::string_view::npos && text.empty()) {
            return std::string("a camera index is missing after ','");
        }
    }
    if (indices.empty()) {
        return std::string("no camera index");
    }
    return std::nullopt;
}

}  // namespace velmora::camsim
