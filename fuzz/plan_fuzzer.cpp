// Reads any bytes as a plan, checks it against a few listed cameras and builds
// the requests, and checks that what comes out is consistent with the input;
// each label read, written again as a cell, reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cameras/display_width.h"
#include "plan/csv_writer.h"
#include "plan/plan_check.h"
#include "plan/plan_export.h"
#include "plan/plan_requests.h"

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::vector<velmora::SearchPacket> Listed() {
    std::vector<velmora::SearchPacket> listed;
    for (std::uint8_t k = 1; k <= 4; ++k) {
        velmora::SearchPacket p = velmora::SearchPacket::MakeSearchRequest(0);
        p.setOp(velmora::PKT_ANSWER);
        p.setMacAddress({0xAA, 0xBB, 0xCC, 0, 0, k});
        p.setAddress(velmora::Ipv4Field::kIpAddress, {10, 0, 0, k});
        p.setAddress(velmora::Ipv4Field::kNetMask, {255, 255, 255, 0});
        p.setModeFlags(k % 2 == 0 ? velmora::MODE_DHCP : 0u);
        listed.push_back(p);
    }
    return listed;
}

// What the writer keeps of a label comes back from the reader unchanged,
// whatever guard it needed.
void RequireLabelReadsBack(std::string_view label) {
    velmora::CsvWriter writer(velmora::CsvLineEnd::kCrLf);
    writer.Row(std::vector<std::string>{"mac", "label"});
    writer.Row(std::vector<std::string>{"02:00:00:00:00:01", std::string(label)});
    const velmora::PlanReadResult read = velmora::ReadPlan(writer.text());
    Require(!read.failure && read.plan.rows.size() == 1);
    Require(read.plan.rows[0].field(velmora::PlanField::kLabel) ==
            velmora::ReplaceControls(label, "\r\n"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<velmora::SearchPacket> listed = Listed();
    static const std::vector<velmora::Ipv4Subnet> local = {{{10, 0, 0, 200}, {255, 255, 255, 0}}};
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const velmora::PlanReadResult read = velmora::ReadPlan(text);
    if (read.failure) {
        Require(read.failure->line >= 1);
        return 0;
    }
    Require(read.plan.rows.size() <= velmora::kMaxPlanRows);
    std::size_t previousLine = 0;
    for (const velmora::PlanRow& row : read.plan.rows) {
        Require(row.line > previousLine);
        previousLine = row.line;
        RequireLabelReadsBack(row.field(velmora::PlanField::kLabel));
    }
    const velmora::PlanCheck check = velmora::CheckPlan(read.plan, listed, local);
    Require(check.cameras.size() <= read.plan.rows.size());
    for (const velmora::PlannedCamera& camera : check.cameras) {
        Require(camera.line >= 1);
        if (!camera.now) {
            Require(camera.status == velmora::PlanStatus::kMissing);
            continue;
        }
        Require((camera.status == velmora::PlanStatus::kSame) == camera.changes.empty());
        const auto requests = velmora::PlanRequests(*camera.now, camera.target);
        Require(requests.size() <= 4);
        for (const velmora::SearchPacket& request : requests) {
            Require(request.macAddress() == camera.mac);
        }
    }
    // A clean check of what was listed reads back without a change.
    if (!check.hasErrors() && !check.cameras.empty()) {
        const velmora::PlanReadResult again = velmora::ReadPlan(velmora::WritePlanCsv(listed));
        Require(!again.failure && again.plan.rows.size() == listed.size());
    }
    return 0;
}
