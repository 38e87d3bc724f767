#include "onvif/keyring_entry.h"

#include <algorithm>
#include <atomic>
#include <cctype>

#include <nlohmann/json.hpp>

#include "protocol/address_text.h"

namespace velmora::onvif {

std::string KeyringKey(const std::optional<MacAddress>& mac) {
    if (!mac) {
        return "onvif/default";
    }
    std::string text = FormatMacText(*mac);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return "onvif/" + text;
}

std::string EncodeLogin(const Credential& login) {
    nlohmann::json object{{"username", login.username}, {"password", login.password}};
    std::string text = object.dump();
    ScrubText(object["password"].get_ref<std::string&>());
    return text;
}

std::optional<Credential> DecodeLogin(const std::string& stored) {
    nlohmann::json object = nlohmann::json::parse(stored, nullptr, false);
    if (!object.is_object() || !object.contains("username") || !object.contains("password") ||
        !object["username"].is_string() || !object["password"].is_string()) {
        return std::nullopt;
    }
    auto& password = object["password"].get_ref<std::string&>();
    std::optional<Credential> login;
    if (!object["username"].get_ref<const std::string&>().empty()) {
        login.emplace(object["username"].get<std::string>(), password);
    }
    ScrubText(password);
    return login;
}

void ScrubText(std::string& text) {
    std::fill(text.begin(), text.end(), '\0');
    std::atomic_signal_fence(std::memory_order_seq_cst);
    text.clear();
}

}  // namespace velmora::onvif
