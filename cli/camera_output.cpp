#include "cli/camera_output.h"

#include <algorithm>
#include <vector>

namespace velmora::cli {
namespace {

void WriteJsonString(std::ostream& out, std::string_view text) {
    out << '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out << '\\' << c;
        } else if (byte < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out << "\\u00" << kHex[byte >> 4] << kHex[byte & 0xF];
        } else {
            out << c;
        }
    }
    out << '"';
}

void WriteCsvField(std::ostream& out, std::string_view text) {
    if (text.find_first_of(",\"\n") == std::string_view::npos) {
        out << text;
        return;
    }
    out << '"';
    for (const char c : text) {
        out << c;
        if (c == '"') {
            out << '"';
        }
    }
    out << '"';
}

void WriteJson(std::ostream& out, const CameraList& cameras, std::span<const ColumnSpec> columns) {
    out << '[';
    for (std::size_t r = 0; r < cameras.size(); ++r) {
        out << (r == 0 ? "\n  {" : ",\n  {");
        for (std::size_t c = 0; c < columns.size(); ++c) {
            out << (c == 0 ? "" : ", ");
            WriteJsonString(out, columns[c].jsonKey);
            out << ": ";
            WriteJsonString(out, cameras.row(r).text(columns[c].column));
        }
        out << '}';
    }
    out << (cameras.size() == 0 ? "]\n" : "\n]\n");
}

void WriteCsv(std::ostream& out, const CameraList& cameras, std::span<const ColumnSpec> columns) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
        out << (c == 0 ? "" : ",");
        WriteCsvField(out, columns[c].title);
    }
    out << '\n';
    for (const CameraRow& row : cameras.rows()) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            out << (c == 0 ? "" : ",");
            WriteCsvField(out, row.text(columns[c].column));
        }
        out << '\n';
    }
}

void WriteTable(std::ostream& out, const CameraList& cameras, std::span<const ColumnSpec> columns) {
    std::vector<std::size_t> widths;
    for (const ColumnSpec& entry : columns) {
        std::size_t width = entry.title.size();
        for (const CameraRow& row : cameras.rows()) {
            width = std::max(width, row.text(entry.column).size());
        }
        widths.push_back(width);
    }
    auto line = [&](auto textOf) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::string_view text = textOf(c);
            out << text;
            if (c + 1 < columns.size()) {
                out << std::string(widths[c] - text.size() + 2, ' ');
            }
        }
        out << '\n';
    };
    line([&](std::size_t c) { return columns[c].title; });
    for (const CameraRow& row : cameras.rows()) {
        line([&](std::size_t c) -> std::string_view { return row.text(columns[c].column); });
    }
}

}  // namespace

bool ParseOutputFormat(std::string_view text, OutputFormat& format) {
    if (text == "table") {
        format = OutputFormat::kTable;
    } else if (text == "json") {
        format = OutputFormat::kJson;
    } else if (text == "csv") {
        format = OutputFormat::kCsv;
    } else {
        return false;
    }
    return true;
}

void WriteCameras(std::ostream& out, const CameraList& cameras, bool adminMode,
                  OutputFormat format) {
    const auto columns = VisibleColumns(adminMode);
    switch (format) {
        case OutputFormat::kJson:
            WriteJson(out, cameras, columns);
            break;
        case OutputFormat::kCsv:
            WriteCsv(out, cameras, columns);
            break;
        case OutputFormat::kTable:
            WriteTable(out, cameras, columns);
            break;
    }
}

}  // namespace velmora::cli
