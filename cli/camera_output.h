#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cameras/camera_directory.h"

namespace velmora::cli {

enum class OutputFormat { kTable, kJson, kCsv };

bool ParseOutputFormat(std::string_view text, OutputFormat& format);

// The rows as the window shows them: one object per row, the visible columns'
// texts under their JSON keys, then typed values (version_text, run_time_s when
// the answer carries a run time, http_port, rtsp_port, dhcp_on, auto_ip_on in
// administrator mode), the card of its first answer ("interface", null when
// not known) and every card it answered on ("interfaces"), and the flags, in
// list order.
// Then what the camera answered by ("sources": "velmora", "onvif" or both)
// and what ONVIF said of it (maker, model, serial, hostname, clock_offset_s:
// null when not known); a camera whose MAC ONVIF did not give has a null
// "mac", its "endpoint" and the note "MAC unknown: needs credentials".
nlohmann::ordered_json CamerasJson(const CameraDirectory& cameras, bool adminMode);
// Which protocols a row's camera answered by, and what ONVIF said of it.
struct RowSources {
    SpokenProtocols spoken = [] {
        SpokenProtocols velmora;
        velmora.Add(SourceProtocol::kVelmoraRecord);
        return velmora;
    }();
    std::optional<OnvifFacts> onvif;
    bool endpointKeyed = false;
};
RowSources SourcesOf(const CameraDirectory& cameras, std::size_t index);
// One such row, from its parts: a watch has no CameraList.
nlohmann::ordered_json RowJson(const SearchPacket& record, const CameraRowTexts& texts,
                               bool adminMode, std::string_view interface,
                               const std::vector<std::string>& interfaces, const RowFlags& flags,
                               const RowSources& sources = {});
// The name of the card a row's camera answered on first; empty when not known.
std::string InterfaceOf(const CameraDirectory& cameras, std::size_t index);
// Text from the wire is not always UTF-8: such bytes are replaced, not thrown on.
void WriteJson(std::ostream& out, const nlohmann::ordered_json& document);

// The rows as the window shows them: the same column texts (SRC among them),
// in list order, and the card (csv "interface", table "IFACE"); json is one object,
// {"cameras": [the rows above]}.
void WriteCameras(std::ostream& out, const CameraDirectory& cameras, bool adminMode,
                  OutputFormat format);

// Plain-text building blocks shared with the results. A CSV line's cells as
// CsvCell writes them, ended by LF.
void WriteCsvLine(std::ostream& out, const std::vector<std::string>& fields);
// Columns aligned by display width, each cell on its row's line (control
// characters escaped as TableCellText does), two spaces between columns.
void WriteAlignedTable(std::ostream& out, const std::vector<std::string>& titles,
                       const std::vector<std::vector<std::string>>& rows);

}  // namespace velmora::cli
