#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The columns a plan may have, in the order the export writes them.
enum class PlanField : std::uint8_t {
    kMac,
    kLabel,
    kIp,
    kNetMask,
    kGateway,
    kDns1,
    kDns2,
    kDhcp,
    kAutoIp,
};
inline constexpr std::size_t kPlanFieldCount = 9;
inline constexpr std::array<PlanField, kPlanFieldCount> kPlanFields = {
    PlanField::kMac,  PlanField::kLabel, PlanField::kIp,   PlanField::kNetMask, PlanField::kGateway,
    PlanField::kDns1, PlanField::kDns2,  PlanField::kDhcp, PlanField::kAutoIp};

// "mac", "label", "ip", "netmask", "gateway", "dns1", "dns2", "dhcp", "auto_ip".
std::string_view PlanFieldName(PlanField field);

// More rows than any site has; a larger file is refused rather than held.
inline constexpr std::size_t kMaxPlanRows = 100000;
// Read whole, once; a larger file is not a plan.
inline constexpr std::uintmax_t kMaxPlanFileBytes = 64u << 20;

// One camera's line: the texts as written, trimmed; empty means "keep what the
// camera has".
struct PlanRow {
    std::size_t line = 0;
    std::array<std::string, kPlanFieldCount> fields;

    const std::string& field(PlanField which) const {
        return fields[static_cast<std::size_t>(which)];
    }
    std::string& field(PlanField which) { return fields[static_cast<std::size_t>(which)]; }
};

// A finding tied to a plan line; line 0 when it belongs to no line (a camera
// found but not planned).
struct PlanIssue {
    std::size_t line = 0;
    std::string text;

    friend bool operator==(const PlanIssue&, const PlanIssue&) = default;
};

// "line 4: text", or the text alone for line 0.
std::string FormatPlanIssue(const PlanIssue& issue);

struct PlanFile {
    char separator = ',';
    std::array<bool, kPlanFieldCount> hasColumn{};
    std::vector<PlanIssue> unknownColumns;  // errors for the checker
    std::vector<PlanRow> rows;
};

struct PlanReadResult {
    PlanFile plan;
    std::optional<PlanIssue> failure;  // the file cannot be read or parsed
};

// Reads a plan: an optional UTF-8 byte-order mark, a header naming the columns
// in any order (case and surrounding blanks ignored), then one camera a line.
// Rows whose every field is empty are skipped, as spreadsheets write them.
PlanReadResult ReadPlan(std::string_view text);
PlanReadResult ReadPlanFile(const std::filesystem::path& path);

}  // namespace velmora
