#pragma once

#include "onvif/credentials.h"

namespace velmora::onvif {

// One login for every camera: the one given on the command line.
class FixedCredentials final : public CredentialSource {
  public:
    explicit FixedCredentials(Credential login) : m_login(std::move(login)) {}
    void Lookup(const std::optional<MacAddress>& mac, Answer answer) override;

  private:
    Credential m_login;
};

// No login known: every device is asked without one.
class NoCredentials final : public CredentialSource {
  public:
    void Lookup(const std::optional<MacAddress>& mac, Answer answer) override;
};

}  // namespace velmora::onvif
