/*
 * Writes cameras as plan text by walking kPlanFields for the header and again for each row, so
 * that names and values stay in the same columns.
 */
#include "plan/plan_export.h"

#include "plan/plan_check.h"

namespace velmora {

std::string WritePlanCsv(std::span<const SearchPacket> cameras) {
    std::string csv;
    csv.reserve(80 + cameras.size() * 110);
    for (const PlanField field : kPlanFields) {
        // kMac comes first in kPlanFields, so it alone has no comma before it.
        if (field != PlanField::kMac) {
            csv += ',';
        }
        csv += PlanFieldName(field);
    }
    csv += "\r\n";
    for (const SearchPacket& camera : cameras) {
        for (const PlanField field : kPlanFields) {
            if (field != PlanField::kMac) {
                csv += ',';
            }
            const bool isStatic = field != PlanField::kMac && field != PlanField::kLabel &&
                                  field != PlanField::kDhcp && field != PlanField::kAutoIp;
            // The comma is already written, so skipping leaves an empty field and the row keeps
            // its nine columns.
            if (isStatic && camera.hasModeFlag(MODE_DHCP)) {
                continue;  // DHCP's to give: a static address beside dhcp on is refused
            }
            std::string text = FieldTextOf(camera, field);
            if (field == PlanField::kDhcp || field == PlanField::kAutoIp) {
                text = text == "ON" ? "on" : "off";
            }
            csv += text;  // MAC and dotted addresses never need quotes
        }
        csv += "\r\n";
    }
    return csv;
}

}  // namespace velmora
