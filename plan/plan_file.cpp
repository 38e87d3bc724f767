#include "plan/plan_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "plan/csv_records.h"
#include "plan/csv_writer.h"
#include "protocol/unique_fd.h"

namespace velmora {
namespace {

constexpr std::string_view kTooLarge = "larger than 64 MiB, not a plan";

std::string_view CellText(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return WithoutCsvGuard(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// Changes ASCII letters only, whatever the locale, so the bytes of other UTF-8 characters stay as
// they are.
std::string Lowered(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Compares exactly, so the caller lowers the name first. An empty name matches no field.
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
                       [](const std::string& field) { return CellText(field).empty(); });
}

// A header column, kept even when it names no field, so that index k here is also index k in each
// record's fields.
struct Column {
    std::optional<PlanField> field;
    std::string name;                // as the header writes it, trimmed
    std::size_t firstValueLine = 0;  // a column without a name: its first value's line
};

// "4", "4, 5", "2, 4 to 6": column numbers from 1, runs of three or more joined.
std::string ColumnNumbers(const std::vector<std::size_t>& numbers) {
    // The numbers must be ascending for runs to be found. With 2, 4, 5, 6 the first pass writes
    // "2"; the second starts at k = 1, reaches end = 3 and writes "4 to 6". With 4, 5 the run is
    // too short, so each is written alone.
    std::string text;
    for (std::size_t k = 0; k < numbers.size();) {
        std::size_t end = k;
        while (end + 1 < numbers.size() && numbers[end + 1] == numbers[end] + 1) {
            ++end;
        }
        if (!text.empty()) {
            text += ", ";
        }
        if (end >= k + 2) {
            text += std::to_string(numbers[k]) + " to " + std::to_string(numbers[end]);
            k = end + 1;
        } else {
            text += std::to_string(numbers[k]);
            ++k;
        }
    }
    return text;
}

// Columns that name no field: a named one is an error, an unnamed one only
// when some row gives it a value; the unnamed and empty ones (a note beside
// the table makes spreadsheets write them) are skipped with one warning.
void JudgeOtherColumns(const std::vector<Column>& columns, std::size_t headerLine, PlanFile& plan) {
    std::vector<std::size_t> ignored;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const Column& column = columns[k];
        // People count columns from 1, the vector from 0.
        const std::string number = std::to_string(k + 1);
        if (column.field) {
            continue;
        }
        if (!column.name.empty()) {
            plan.unknownColumns.push_back(
                {headerLine, "unknown column \"" + column.name + "\" (column " + number + ")"});
        } else if (column.firstValueLine != 0) {
            plan.unknownColumns.push_back({headerLine, "column " + number +
                                                           " has no name but a value on line " +
                                                           std::to_string(column.firstValueLine)});
        } else {
            ignored.push_back(k + 1);
        }
    }
    if (ignored.size() == 1) {
        plan.warnings.push_back({headerLine, "column " + ColumnNumbers(ignored) +
                                                 " has no name and no values: ignored"});
    } else if (!ignored.empty()) {
        plan.warnings.push_back({headerLine, "columns " + ColumnNumbers(ignored) +
                                                 " have no name and no values: ignored"});
    }
}

PlanIssue IssueOf(const CsvError& error) {
    return PlanIssue{error.line, error.reason};
}

PlanReadResult ReadRecords(CsvRecordReader& reader) {
    PlanReadResult result;
    PlanFile& plan = result.plan;
    CsvRecord record;

    // The header: the first record that is not blank.
    bool haveHeader = false;
    while (reader.Next(record)) {
        if (!AllEmpty(record.fields)) {
            haveHeader = true;
            break;
        }
    }
    plan.separator = reader.separator();
    if (!haveHeader) {
        if (reader.error()) {
            result.failure = IssueOf(*reader.error());
        } else {
            result.failure =
                PlanIssue{1, "the file is empty: a header with a mac column is needed"};
        }
        return result;
    }
    const std::size_t headerLine = record.line;
    std::vector<Column> columns;
    for (const std::string& raw : record.fields) {
        Column& column = columns.emplace_back();
        column.name = CellText(raw);
        column.field = FieldNamed(Lowered(column.name));
        if (column.field) {
            bool& seen = plan.hasColumn[static_cast<std::size_t>(*column.field)];
            if (seen) {
                result.failure =
                    PlanIssue{headerLine, "column \"" + Lowered(column.name) + "\" appears twice"};
                return result;
            }
            seen = true;
        }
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
        std::array<std::string_view, kPlanFieldCount> texts{};
        for (std::size_t k = 0; k < columns.size(); ++k) {
            Column& column = columns[k];
            if (column.field) {
                texts[static_cast<std::size_t>(*column.field)] = CellText(record.fields[k]);
            } else if (column.firstValueLine == 0 && !CellText(record.fields[k]).empty()) {
                column.firstValueLine = record.line;
            }
        }
        PlanRow& row = plan.rows.emplace_back();
        row.line = record.line;
        row.setFields(texts);
    }
    if (reader.error()) {
        result.failure = IssueOf(*reader.error());
        return result;
    }
    JudgeOtherColumns(columns, headerLine, plan);
    return result;
}

// A file or a pipe read in pieces; past kMaxPlanFileBytes it fails, whatever
// the size the file claims.
class PlanFileSource final : public CsvSource {
  public:
    explicit PlanFileSource(UniqueFd fd) : m_fd(std::move(fd)) {}

    // Returns 0 both at the end of the data and on a failure; failure() tells them apart. A
    // failure lasts: later calls return 0 without touching the descriptor.
    std::size_t Read(std::span<char> buffer) override {
        if (m_failure) {
            return 0;
        }
        ssize_t read = 0;
        // A signal can interrupt a read before any data arrives; that is no error, and the read is
        // repeated.
        do {
            read = ::read(m_fd.get(), buffer.data(), buffer.size());
        } while (read < 0 && errno == EINTR);
        if (read < 0) {
            m_failure = CsvError{0, "cannot be read: " + std::generic_category().message(errno)};
            return 0;
        }
        // The total includes the piece just read, so exactly 64 MiB passes and one byte more
        // fails, with that last piece withheld.
        m_total += static_cast<std::uintmax_t>(read);
        if (m_total > kMaxPlanFileBytes) {
            m_failure = CsvError{0, std::string(kTooLarge)};
            return 0;
        }
        return static_cast<std::size_t>(read);
    }
    std::optional<CsvError> failure() const override { return m_failure; }

  private:
    UniqueFd m_fd;
    std::uintmax_t m_total = 0;
    std::optional<CsvError> m_failure;
};

}  // namespace

// Measures first and reserves once, so the joined string need not grow while it is filled. The
// texts must not be views into this row, whose string is cleared before they are copied.
void PlanRow::setFields(const std::array<std::string_view, kPlanFieldCount>& texts) {
    std::size_t length = 0;
    for (const std::string_view text : texts) {
        length += text.size();
    }
    m_texts.clear();
    m_texts.reserve(length);
    for (std::size_t k = 0; k < kPlanFieldCount; ++k) {
        m_texts += texts[k];
        m_ends[k] = static_cast<std::uint32_t>(m_texts.size());
    }
}

// These names are also the file format: the header is matched against them in lower case and the
// export writes them, so changing one makes existing plans name an unknown column.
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
    if (text.size() > kMaxPlanFileBytes) {
        PlanReadResult result;
        result.failure = PlanIssue{0, std::string(kTooLarge)};
        return result;
    }
    CsvRecordReader reader(text);
    return ReadRecords(reader);
}

PlanReadResult ReadPlanFile(const std::filesystem::path& path) {
    PlanReadResult result;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        result.failure =
            PlanIssue{0, "cannot be opened: " + std::generic_category().message(errno)};
        return result;
    }
    struct stat status {};
    // Opening a directory for reading succeeds, so it is caught here with a clearer message than
    // the read would give. If fstat itself fails, reading is still tried.
    if (::fstat(fd.get(), &status) == 0 && S_ISDIR(status.st_mode)) {
        result.failure = PlanIssue{0, "is a directory, not a plan"};
        return result;
    }
    // The source takes over the descriptor and is declared before the reader that draws on it, so
    // it is destroyed after it.
    PlanFileSource source(std::move(fd));
    CsvRecordReader reader(source);
    return ReadRecords(reader);
}

}  // namespace velmora
