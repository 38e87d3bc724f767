#include "plan/plan_export.h"

#include "plan/csv_writer.h"
#include "plan/plan_check.h"

namespace velmora {

std::string WritePlanCsv(std::span<const SearchPacket> cameras) {
    CsvWriter writer(CsvLineEnd::kCrLf);
    for (const PlanField field : kPlanFields) {
        writer.Cell(PlanFieldName(field));
    }
    writer.EndRow();
    for (const SearchPacket& camera : cameras) {
        for (const PlanField field : kPlanFields) {
            const bool isStatic = field != PlanField::kMac && field != PlanField::kLabel &&
                                  field != PlanField::kDhcp && field != PlanField::kAutoIp;
            if (isStatic && camera.hasModeFlag(MODE_DHCP)) {
                writer.Cell("");  // DHCP's to give: a static address beside dhcp on is refused
                continue;
            }
            std::string text = FieldTextOf(camera, field);
            if (field == PlanField::kDhcp || field == PlanField::kAutoIp) {
                text = text == "ON" ? "on" : "off";
            }
            writer.Cell(text);
        }
        writer.EndRow();
    }
    return writer.Take();
}

}  // namespace velmora
