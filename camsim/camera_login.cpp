#include "camsim/camera_login.h"

#include <charconv>
#include <cstdint>

#include "camsim/onvif_crypto.h"

namespace velmora::camsim {
namespace {

bool Number(std::string_view text, int& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Days from 1970-01-01 to a civil date (the proleptic Gregorian calendar).
std::int64_t DaysFromCivil(int year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return std::int64_t{era} * 146097 + dayOfEra - 719468;
}

}  // namespace

std::string_view VerdictName(LoginVerdict verdict) {
    switch (verdict) {
        case LoginVerdict::kAccepted:
            return "accepted";
        case LoginVerdict::kMissing:
            return "missing";
        case LoginVerdict::kWrongUser:
            return "wrong_user";
        case LoginVerdict::kNotDigest:
            return "not_digest";
        case LoginVerdict::kMalformed:
            return "malformed";
        case LoginVerdict::kStale:
            return "stale";
        case LoginVerdict::kWrongDigest:
            return "wrong_digest";
        case LoginVerdict::kReplay:
            return "replay";
    }
    return "unknown";
}

bool NonceMemory::Remember(const std::string& nonce) {
    if (!m_seen.insert(nonce).second) {
        return false;
    }
    m_order.push_back(nonce);
    if (m_order.size() > m_bound) {
        m_seen.erase(m_order.front());
        m_order.pop_front();
    }
    return true;
}

std::optional<WallClock::time_point> ParseDateTime(std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || !Number(text.substr(0, 4), year) ||
        !Number(text.substr(5, 2), month) || !Number(text.substr(8, 2), day) ||
        !Number(text.substr(11, 2), hour) || !Number(text.substr(14, 2), minute) ||
        !Number(text.substr(17, 2), second) || month < 1 || month > 12 || day < 1 || day > 31 ||
        hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    std::string_view zone = text.substr(19);
    if (zone.starts_with('.')) {
        const std::size_t digits = zone.find_first_not_of("0123456789", 1);
        zone = digits == std::string_view::npos ? std::string_view() : zone.substr(digits);
    }
    std::int64_t offsetMinutes = 0;
    if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        int hours = 0, minutes = 0;
        if (!Number(zone.substr(1, 2), hours) || !Number(zone.substr(4, 2), minutes)) {
            return std::nullopt;
        }
        offsetMinutes = (zone[0] == '-' ? -1 : 1) * (hours * 60 + minutes);
    } else if (zone != "Z" && !zone.empty()) {
        return std::nullopt;
    }
    const std::int64_t seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 +
                                 minute * 60 + second - offsetMinutes * 60;
    return WallClock::time_point(std::chrono::seconds(seconds));
}

LoginVerdict CheckUsernameToken(const std::optional<UsernameToken>& token,
                                const Credentials& credentials, WallClock::time_point cameraNow,
                                NonceMemory& seen) {
    if (!token) {
        return LoginVerdict::kMissing;
    }
    if (token->username != credentials.user) {
        return LoginVerdict::kWrongUser;
    }
    if (!token->passwordType.ends_with("#PasswordDigest")) {
        return LoginVerdict::kNotDigest;
    }
    const auto nonce = FromBase64(token->nonce);
    const auto created = ParseDateTime(token->created);
    if (!nonce || !created) {
        return LoginVerdict::kMalformed;
    }
    const auto apart = *created > cameraNow ? *created - cameraNow : cameraNow - *created;
    if (apart > kCreatedWindow) {
        return LoginVerdict::kStale;
    }
    const std::string expected = Base64(Sha1(*nonce + token->created + credentials.password));
    if (!SameSecret(expected, token->password)) {
        return LoginVerdict::kWrongDigest;
    }
    // Only an accepted nonce is kept, so a wrong guess cannot use up another's.
    return seen.Remember(*nonce) ? LoginVerdict::kAccepted : LoginVerdict::kReplay;
}

LoginVerdict CheckBasic(std::string_view authorization, const Credentials& credentials) {
    if (!authorization.starts_with("Basic ")) {
        return authorization.empty() ? LoginVerdict::kMissing : LoginVerdict::kNotDigest;
    }
    const auto decoded = FromBase64(authorization.substr(6));
    if (!decoded) {
        return LoginVerdict::kMalformed;
    }
    return SameSecret(*decoded, credentials.user + ":" + credentials.password)
               ? LoginVerdict::kAccepted
               : LoginVerdict::kWrongDigest;
}

}  // namespace velmora::camsim
