#include "cli/camera_output.h"

#include <algorithm>

namespace velmora::cli {
namespace {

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

std::vector<std::string> Titles(std::span<const ColumnSpec> columns) {
    std::vector<std::string> titles;
    for (const ColumnSpec& entry : columns) {
        titles.emplace_back(entry.title);
    }
    return titles;
}

std::vector<std::vector<std::string>> Texts(const CameraList& cameras,
                                            std::span<const ColumnSpec> columns) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(cameras.size());
    for (const CameraRow& row : cameras.rows()) {
        std::vector<std::string>& texts = rows.emplace_back();
        for (const ColumnSpec& entry : columns) {
            texts.push_back(row.text(entry.column));
        }
    }
    return rows;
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

nlohmann::ordered_json CamerasJson(const CameraList& cameras, bool adminMode) {
    const auto columns = VisibleColumns(adminMode);
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        const CameraRow& row = cameras.row(i);
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (const ColumnSpec& entry : columns) {
            object[std::string(entry.jsonKey)] = row.text(entry.column);
        }
        nlohmann::ordered_json flags = nlohmann::ordered_json::array();
        for (const std::string_view name : RowFlagNames(cameras.flags(i))) {
            flags.push_back(std::string(name));
        }
        object["flags"] = std::move(flags);
        rows.push_back(std::move(object));
    }
    return rows;
}

void WriteJson(std::ostream& out, const nlohmann::ordered_json& document) {
    out << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

void WriteCsvLine(std::ostream& out, const std::vector<std::string>& fields) {
    for (std::size_t c = 0; c < fields.size(); ++c) {
        out << (c == 0 ? "" : ",");
        WriteCsvField(out, fields[c]);
    }
    out << '\n';
}

void WriteAlignedTable(std::ostream& out, const std::vector<std::string>& titles,
                       const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths;
    for (std::size_t c = 0; c < titles.size(); ++c) {
        std::size_t width = titles[c].size();
        for (const auto& row : rows) {
            width = std::max(width, row[c].size());
        }
        widths.push_back(width);
    }
    auto line = [&](const std::vector<std::string>& texts) {
        for (std::size_t c = 0; c < texts.size(); ++c) {
            out << texts[c];
            if (c + 1 < texts.size()) {
                out << std::string(widths[c] - texts[c].size() + 2, ' ');
            }
        }
        out << '\n';
    };
    line(titles);
    for (const auto& row : rows) {
        line(row);
    }
}

void WriteCameras(std::ostream& out, const CameraList& cameras, bool adminMode,
                  OutputFormat format) {
    const auto columns = VisibleColumns(adminMode);
    switch (format) {
        case OutputFormat::kJson:
            WriteJson(out, CamerasJson(cameras, adminMode));
            break;
        case OutputFormat::kCsv:
            WriteCsvLine(out, Titles(columns));
            for (const auto& row : Texts(cameras, columns)) {
                WriteCsvLine(out, row);
            }
            break;
        case OutputFormat::kTable:
            WriteAlignedTable(out, Titles(columns), Texts(cameras, columns));
            break;
    }
}

}  // namespace velmora::cli
