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
// Counted as read, so that it holds for a pipe too: a longer text is not a plan.
inline constexpr std::uintmax_t kMaxPlanFileBytes = 64u << 20;

// One camera's line: the texts as written, trimmed, a guard ' the writer adds
// taken off (WithoutCsvGuard); empty means "keep what the camera has". The texts share one string,
// exactly as long as they are: a plan of many rows costs little more than its text.
struct PlanRow {
    std::size_t line = 0;

    std::string_view field(PlanField which) const {
        const auto k = static_cast<std::size_t>(which);
        const std::uint32_t begin = k == 0 ? 0 : m_ends[k - 1];
        return std::string_view(m_texts).substr(begin, m_ends[k] - begin);
    }
    // Every field at once, in kPlanFields order.
    void setFields(const std::array<std::string_view, kPlanFieldCount>& texts);

  private:
    std::string m_texts;
    std::array<std::uint32_t, kPlanFieldCount> m_ends{};  // where each text ends in m_texts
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
    // Errors and warnings for the checker to pass on. Both are bounded by the
    // header's fields (kMaxCsvFields): at most one issue a column, one warning.
    std::vector<PlanIssue> unknownColumns;
    std::vector<PlanIssue> warnings;
    std::vector<PlanRow> rows;
};

struct PlanReadResult {
    PlanFile plan;
    std::optional<PlanIssue> failure;  // the file cannot be read or parsed
};

// Reads a plan: UTF-8 text with an optional byte-order mark, a header naming
// the columns in any order (case and surrounding blanks ignored), then one
// camera a line. Rows whose every field is empty are skipped, and so are
// columns with neither a name nor a value (with a warning), as spreadsheets
// write them.
PlanReadResult ReadPlan(std::string_view text);
// The same from a file, a pipe or a process substitution, read in pieces up to
// kMaxPlanFileBytes; its failures do not repeat the path, the caller names it.
PlanReadResult ReadPlanFile(const std::filesystem::path& path);

}  // namespace velmora
