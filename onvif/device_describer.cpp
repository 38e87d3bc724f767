#include "onvif/device_describer.h"

namespace velmora::onvif {

struct DeviceDescriber::Impl {
    CredentialSource& credentials;
    DescribeLimits limits;
};

DeviceDescriber::DeviceDescriber(CredentialSource& credentials, DescribeLimits limits,
                                 QObject* parent)
    : QObject(parent), m_impl(std::make_unique<Impl>(Impl{credentials, limits})) {}

DeviceDescriber::~DeviceDescriber() = default;

void DeviceDescriber::Describe(OnvifSighting found) {
    found.facts.problem = "not described: the device service is not built yet";
    emit described(found);
    emit drained();
}

void DeviceDescriber::Stop() {}
std::size_t DeviceDescriber::pending() const {
    return 0;
}

}  // namespace velmora::onvif
