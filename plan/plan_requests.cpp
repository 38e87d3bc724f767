#include "plan/plan_requests.h"

#include "operations/ip_assignment.h"
#include "operations/operation_request.h"
#include "protocol/address_text.h"

namespace velmora {
namespace {

SearchPacket ModeRequest(ListOperation kind, const SearchPacket& record, bool on) {
    SearchPacket request = record;
    WriteOperationRequest(kind, request, on);
    return request;
}

bool ChangesAddressing(const SearchPacket& now, const PlanTarget& t) {
    return (t.ip && *t.ip != now.ipAddress()) || (t.netMask && *t.netMask != now.netMask()) ||
           (t.gateway && *t.gateway != now.gateway()) || (t.dns1 && *t.dns1 != now.dns1()) ||
           (t.dns2 && *t.dns2 != now.dns2());
}

}  // namespace

std::vector<SearchPacket> PlanRequests(const SearchPacket& now, const PlanTarget& target) {
    std::vector<SearchPacket> requests;
    SearchPacket state = now;
    if (target.dhcp == false && state.hasModeFlag(MODE_DHCP)) {
        requests.push_back(ModeRequest(LST_OP_DHCP, state, false));
        state.setModeFlag(MODE_DHCP, false);
    }
    if (ChangesAddressing(now, target)) {
        IpSetupTexts texts = IpSetupTextsOf(state);
        const auto put = [](std::string& text, const std::optional<Ipv4Address>& planned) {
            if (planned) {
                text = FormatDottedAddress(*planned);
            }
        };
        put(texts.ipAddress, target.ip);
        put(texts.netMask, target.netMask);
        put(texts.gateway, target.gateway);
        put(texts.dns1, target.dns1);
        put(texts.dns2, target.dns2);
        SearchPacket edited = state;
        ApplyIpSetup(edited, texts);
        requests.push_back(MakeSingleIpChange(edited));
    }
    if (target.autoIp && *target.autoIp != state.hasModeFlag(MODE_AUTO_IP)) {
        requests.push_back(ModeRequest(LST_OP_AUTO_IP, state, *target.autoIp));
        state.setModeFlag(MODE_AUTO_IP, *target.autoIp);
    }
    if (target.dhcp == true && !state.hasModeFlag(MODE_DHCP)) {
        requests.push_back(ModeRequest(LST_OP_DHCP, state, true));
    }
    return requests;
}

}  // namespace velmora
