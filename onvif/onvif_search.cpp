#include "onvif/onvif_search.h"

namespace velmora::onvif {

struct OnvifSearch::Impl {
    LocalAddressSource cards;
    CredentialSource& credentials;
    OnvifSearchTiming timing;
    OnvifSearchCounts counts;
};

OnvifSearch::OnvifSearch(LocalAddressSource cards, CredentialSource& credentials,
                         OnvifSearchTiming timing, QObject* parent)
    : QObject(parent),
      m_impl(std::make_unique<Impl>(Impl{std::move(cards), credentials, std::move(timing), {}})) {}

OnvifSearch::~OnvifSearch() = default;

std::string OnvifSearch::Start() {
    return "ONVIF discovery is not built yet";
}
void OnvifSearch::Stop() {}
bool OnvifSearch::running() const {
    return false;
}
const OnvifSearchCounts& OnvifSearch::counts() const {
    return m_impl->counts;
}

}  // namespace velmora::onvif
