#include "onvif/credentials.h"

#include <algorithm>
#include <atomic>

namespace velmora::onvif {
namespace {

// Overwrites the bytes in a way the optimiser may not drop as a dead store.
void Scrub(std::string& secret) {
    std::fill(secret.begin(), secret.end(), '\0');
    std::atomic_signal_fence(std::memory_order_seq_cst);
    secret.clear();
}

}  // namespace

Credential::Credential(std::string user, std::string secret)
    : username(std::move(user)), password(std::move(secret)) {}

Credential::Credential(const Credential&) = default;
Credential& Credential::operator=(const Credential& other) {
    if (this != &other) {
        Scrub(password);
        username = other.username;
        password = other.password;
    }
    return *this;
}

Credential::~Credential() {
    Scrub(password);
}

}  // namespace velmora::onvif
