#include "cli/camera_output.h"

#include <algorithm>

#include "cameras/display_width.h"
#include "cli/camera_output_sources.h"
#include "plan/csv_writer.h"

namespace velmora::cli {
namespace {

std::vector<std::string> Titles(std::span<const ColumnSpec> columns, std::string cardTitle) {
    std::vector<std::string> titles;
    for (const ColumnSpec& entry : columns) {
        titles.emplace_back(entry.title);
    }
    titles.push_back(std::move(cardTitle));
    return titles;
}

std::vector<std::vector<std::string>> Texts(const CameraDirectory& cameras,
                                            std::span<const ColumnSpec> columns) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(cameras.size());
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        const CameraRowTexts row = cameras.Texts(i);
        std::vector<std::string>& texts = rows.emplace_back();
        for (const ColumnSpec& entry : columns) {
            texts.push_back(row[static_cast<std::size_t>(entry.column)]);
        }
        texts.push_back(InterfaceOf(cameras, i));
    }
    return rows;
}

// The values behind the texts, for programs: the camera's own version text,
// numbers and booleans. The run time only when the answer carries one; the Auto
// IP flag only where its column shows.
void AddTypedValues(nlohmann::ordered_json& object, const SearchPacket& record, bool adminMode) {
    object["version_text"] = record.firmwareVersion();
    if (record.carriesRunTime()) {
        object["run_time_s"] = record.runTime();
    }
    // Signed, as the port columns show them.
    object["http_port"] = static_cast<std::int32_t>(record.httpPort());
    object["rtsp_port"] = static_cast<std::int32_t>(record.rtspPort());
    object["dhcp_on"] = record.hasModeFlag(MODE_DHCP);
    if (adminMode) {
        object["auto_ip_on"] = record.hasModeFlag(MODE_AUTO_IP);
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

// The card its requests go out of: that of its first answer.
std::string InterfaceOf(const CameraDirectory& cameras, std::size_t index) {
    return std::string(cameras.cardJudging().Name(cameras.camera(index).firstCard));
}

nlohmann::ordered_json RowJson(const SearchPacket& record, const CameraRowTexts& texts,
                               bool adminMode, std::string_view interface,
                               const std::vector<std::string>& interfaces, const RowFlags& flags,
                               const RowSources& sources) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const ColumnSpec& entry : VisibleColumns(adminMode)) {
        if (entry.column != CameraColumn::kSource) {
            object[std::string(entry.jsonKey)] = texts[static_cast<std::size_t>(entry.column)];
        }
    }
    AddTypedValues(object, record, adminMode);
    if (sources.spoken.onvifOnly()) {
        object["version_text"] = sources.onvif->firmware;  // whole, not cut to the record's 21
    }
    object["interface"] =
        interface.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(interface);
    object["interfaces"] = interfaces;
    nlohmann::ordered_json names = nlohmann::ordered_json::array();
    for (const std::string_view name : RowFlagNames(flags)) {
        names.push_back(std::string(name));
    }
    object["flags"] = std::move(names);
    AddSourceValues(object, sources);
    return object;
}

nlohmann::ordered_json CamerasJson(const CameraDirectory& cameras, bool adminMode) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        const DirectoryCamera& camera = cameras.camera(i);
        std::vector<std::string> cards;
        for (const CardIndex index : camera.cards) {
            if (const std::string_view name = cameras.cardJudging().Name(index); !name.empty()) {
                cards.emplace_back(name);
            }
        }
        rows.push_back(RowJson(camera.last.record, cameras.Texts(i), adminMode,
                               InterfaceOf(cameras, i), cards, cameras.flags(i),
                               SourcesOf(cameras, i)));
    }
    return rows;
}

void WriteJson(std::ostream& out, const nlohmann::ordered_json& document) {
    out << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

void WriteCsvLine(std::ostream& out, const std::vector<std::string>& fields) {
    CsvWriter writer(CsvLineEnd::kLf);
    writer.Row(fields);
    out << writer.text();
}

void WriteAlignedTable(std::ostream& out, const std::vector<std::string>& titles,
                       const std::vector<std::vector<std::string>>& rows) {
    // Padded by the columns a terminal gives each text, so wide and combining
    // characters keep the columns straight; escapes keep each row one line.
    struct Cell {
        std::string text;
        std::size_t width;
    };
    const auto cells = [](const std::vector<std::string>& texts) {
        std::vector<Cell> line;
        line.reserve(texts.size());
        for (const std::string& text : texts) {
            std::string shown = TableCellText(text);
            const std::size_t width = DisplayWidth(shown);
            line.push_back({std::move(shown), width});
        }
        return line;
    };
    std::vector<std::vector<Cell>> lines;
    lines.reserve(rows.size() + 1);
    lines.push_back(cells(titles));
    for (const auto& row : rows) {
        lines.push_back(cells(row));
    }
    std::vector<std::size_t> widths(titles.size(), 0);
    for (const auto& line : lines) {
        for (std::size_t c = 0; c < widths.size(); ++c) {
            widths[c] = std::max(widths[c], line[c].width);
        }
    }
    for (const auto& line : lines) {
        for (std::size_t c = 0; c < line.size(); ++c) {
            out << line[c].text;
            if (c + 1 < line.size()) {
                out << std::string(widths[c] - line[c].width + 2, ' ');
            }
        }
        out << '\n';
    }
}

void WriteCameras(std::ostream& out, const CameraDirectory& cameras, bool adminMode,
                  OutputFormat format) {
    const auto columns = VisibleColumns(adminMode);
    switch (format) {
        case OutputFormat::kJson:
            WriteJson(out, {{"cameras", CamerasJson(cameras, adminMode)}});
            break;
        case OutputFormat::kCsv:
            WriteCsvLine(out, Titles(columns, "interface"));
            for (const auto& row : Texts(cameras, columns)) {
                WriteCsvLine(out, row);
            }
            break;
        case OutputFormat::kTable:
            WriteAlignedTable(out, Titles(columns, "IFACE"), Texts(cameras, columns));
            break;
    }
}

}  // namespace velmora::cli
