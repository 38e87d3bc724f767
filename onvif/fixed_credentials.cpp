#include "onvif/fixed_credentials.h"

namespace velmora::onvif {

void FixedCredentials::Lookup(const std::optional<MacAddress>&, Answer answer) {
    answer(m_login);
}

void NoCredentials::Lookup(const std::optional<MacAddress>&, Answer answer) {
    answer(std::nullopt);
}

}  // namespace velmora::onvif
