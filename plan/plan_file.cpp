#include "plan/plan_file.h"

#include <algorithm>
#include <fstream>

#include "plan/csv_records.h"

namespace velmora {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

std::string Lowered(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::optional<PlanField> FieldNamed(std::string_view name) {
    for (const PlanField field : kPlanFields) {
        if (PlanFieldName(field) == name) {
            return field;
        }
    }
    return std::nullopt;
}

bool AllEmpty(const std::vector<std::string>& fields) {
    return std::all_of(fields.begin(), fields.end(),
                       [](const std::string& f) { return Trimmed(f).empty(); });
}

}  // namespace

std::string_view PlanFieldName(PlanField field) {
    switch (field) {
        case PlanField::kMac:
            return "mac";
        case PlanField::kLabel:
            return "label";
        case PlanField::kIp:
            return "ip";
        case PlanField::kNetMask:
            return "netmask";
        case PlanField::kGateway:
            return "gateway";
        case PlanField::kDns1:
            return "dns1";
        case PlanField::kDns2:
            return "dns2";
        case PlanField::kDhcp:
            return "dhcp";
        case PlanField::kAutoIp:
            return "auto_ip";
    }
    return "";
}

std::string FormatPlanIssue(const PlanIssue& issue) {
    if (issue.line == 0) {
        return issue.text;
    }
    return "line " + std::to_string(issue.line) + ": " + issue.text;
}

PlanReadResult ReadPlan(std::string_view text) {
    PlanReadResult result;
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    PlanFile& plan = result.plan;
    plan.separator = DetectCsvSeparator(text);
    CsvRecordReader reader(text, plan.separator);
    CsvRecord record;

    // The header: the first record that is not blank.
    bool haveHeader = false;
    while (reader.Next(record)) {
        if (!AllEmpty(record.fields)) {
            haveHeader = true;
            break;
        }
    }
    if (!haveHeader) {
        if (reader.error()) {
            result.failure = PlanIssue{reader.error()->line, reader.error()->reason};
        } else {
            result.failure =
                PlanIssue{1, "the file is empty: a header with a mac column is needed"};
        }
        return result;
    }
    const std::size_t headerLine = record.line;
    std::vector<std::optional<PlanField>> columns;
    for (const std::string& raw : record.fields) {
        const std::string name = Lowered(Trimmed(raw));
        const std::optional<PlanField> field = FieldNamed(name);
        if (field) {
            bool& seen = plan.hasColumn[static_cast<std::size_t>(*field)];
            if (seen) {
                result.failure = PlanIssue{headerLine, "column \"" + name + "\" appears twice"};
                return result;
            }
            seen = true;
        } else {
            plan.unknownColumns.push_back({headerLine, "unknown column \"" + name + "\""});
        }
        columns.push_back(field);
    }
    if (!plan.hasColumn[static_cast<std::size_t>(PlanField::kMac)]) {
        result.failure = PlanIssue{headerLine, "the header has no mac column"};
        return result;
    }

    while (reader.Next(record)) {
        if (AllEmpty(record.fields)) {
            continue;
        }
        if (record.fields.size() != columns.size()) {
            result.failure = PlanIssue{record.line, std::to_string(record.fields.size()) +
                                                        " fields where the header has " +
                                                        std::to_string(columns.size())};
            return result;
        }
        if (plan.rows.size() == kMaxPlanRows) {
            result.failure = PlanIssue{record.line, "more than 100000 cameras"};
            return result;
        }
        PlanRow& row = plan.rows.emplace_back();
        row.line = record.line;
        for (std::size_t k = 0; k < columns.size(); ++k) {
            if (columns[k]) {
                row.field(*columns[k]) = Trimmed(record.fields[k]);
            }
        }
    }
    if (reader.error()) {
        result.failure = PlanIssue{reader.error()->line, reader.error()->reason};
    }
    return result;
}

PlanReadResult ReadPlanFile(const std::filesystem::path& path) {
    PlanReadResult result;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        result.failure = PlanIssue{0, path.string() + ": " + error.message()};
        return result;
    }
    if (size > kMaxPlanFileBytes) {
        result.failure = PlanIssue{0, path.string() + ": larger than 64 MiB, not a plan"};
        return result;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in || !in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        result.failure = PlanIssue{0, path.string() + ": cannot be read"};
        return result;
    }
    return ReadPlan(text);
}

}  // namespace velmora
