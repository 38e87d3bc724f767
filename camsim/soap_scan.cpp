#include "camsim/soap_scan.h"

#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

namespace velmora::camsim {
namespace {

constexpr std::size_t kMaxDepth = 64;

struct Element {
    std::string name;  // as written, prefix and all
    std::string local;
    std::vector<std::pair<std::string, std::string>> namespaces;  // prefix ("" default), URI
    std::string text;
};

std::string_view LocalName(std::string_view name) {
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

void AppendCodePoint(std::uint32_t code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | ((code >> 12) & 0x0F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Text with the five predefined entities and character references replaced.
std::optional<std::string> Decode(std::string_view text, std::string& out) {
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        out.append(text.substr(0, amp));
        if (amp == std::string_view::npos) {
            return std::nullopt;
        }
        const std::size_t semi = text.find(';', amp);
        if (semi == std::string_view::npos) {
            return "an '&' without ';'";
        }
        const std::string_view name = text.substr(amp + 1, semi - amp - 1);
        static constexpr std::pair<std::string_view, char> kNamed[] = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        bool known = false;
        for (const auto& [entity, c] : kNamed) {
            if (name == entity) {
                out += c;
                known = true;
            }
        }
        if (!known && name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            std::uint32_t code = 0;
            const auto [end, ec] =
                std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            known = ec == std::errc() && end == digits.data() + digits.size() && code > 0 &&
                    code < 0x10000;
            if (known) {
                AppendCodePoint(code, out);
            }
        }
        if (!known) {
            return "the unknown entity '&" + std::string(name) + ";'";
        }
        text = text.substr(semi + 1);
    }
    return std::nullopt;
}

// The attributes after an element's name: its namespace declarations, and
// the Type that a Password carries.
std::optional<std::string> ReadAttributes(std::string_view rest, Element& element,
                                          std::string& type) {
    while (true) {
        const std::size_t start = rest.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos) {
            return std::nullopt;
        }
        const std::size_t eq = rest.find('=', start);
        if (eq == std::string_view::npos || eq + 1 >= rest.size() ||
            (rest[eq + 1] != '"' && rest[eq + 1] != '\'')) {
            return "an attribute without a quoted value in <" + element.name + ">";
        }
        const std::size_t close = rest.find(rest[eq + 1], eq + 2);
        if (close == std::string_view::npos) {
            return "an unterminated attribute in <" + element.name + ">";
        }
        const std::string_view key =
            rest.substr(start, rest.find_first_of(" \t\r\n=", start) - start);
        std::string value;
        if (auto error = Decode(rest.substr(eq + 2, close - eq - 2), value)) {
            return error;
        }
        if (key == "xmlns" || key.starts_with("xmlns:")) {
            element.namespaces.emplace_back(key == "xmlns" ? "" : std::string(key.substr(6)),
                                            value);
        } else if (LocalName(key) == "Type") {
            type = std::move(value);
        }
        rest = rest.substr(close + 1);
    }
}

class Scanner {
  public:
    explicit Scanner(SoapScan& out) : m_out(out) {}
    std::optional<std::string> Open(std::string_view tag);
    std::optional<std::string> Close(std::string_view name);
    std::optional<std::string> Text(std::string_view text) {
        return m_stack.empty() ? std::nullopt : Decode(text, m_stack.back().text);
    }
    bool Done() const { return m_stack.empty() && m_sawRoot; }

  private:
    std::string_view Parent(std::size_t up) const {
        return m_stack.size() > up ? m_stack[m_stack.size() - 1 - up].local : std::string_view();
    }
    std::string Resolve(std::string_view name) const;
    void Take(const Element& element);

    SoapScan& m_out;
    std::vector<Element> m_stack;
    bool m_sawRoot = false;
    std::string m_passwordType;
};

std::string Scanner::Resolve(std::string_view name) const {
    const std::size_t colon = name.find(':');
    const std::string_view prefix =
        colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
    for (auto e = m_stack.rbegin(); e != m_stack.rend(); ++e) {
        for (const auto& [declared, uri] : e->namespaces) {
            if (declared == prefix) {
                return uri;
            }
        }
    }
    return {};
}

std::optional<std::string> Scanner::Open(std::string_view tag) {
    const bool selfClosing = !tag.empty() && tag.back() == '/';
    if (selfClosing) {
        tag.remove_suffix(1);
    }
    const std::size_t nameEnd = std::min(tag.find_first_of(" \t\r\n"), tag.size());
    Element element;
    element.name = std::string(tag.substr(0, nameEnd));
    if (element.name.empty()) {
        return "a tag without a name";
    }
    if (m_stack.empty() && (m_sawRoot || LocalName(element.name) != "Envelope")) {
        return "no SOAP Envelope at the root";
    }
    if (m_stack.size() >= kMaxDepth) {
        return "elements nested deeper than 64";
    }
    m_sawRoot = true;
    std::string type;
    if (auto error = ReadAttributes(tag.substr(nameEnd), element, type)) {
        return error;
    }
    m_stack.push_back(std::move(element));
    Element& top = m_stack.back();
    top.local = std::string(LocalName(top.name));
    if (top.local == "Password") {
        m_passwordType = type;
    }
    if (Parent(1) == "Body" && Parent(2) == "Envelope" && m_stack.size() == 3 &&
        m_out.action.empty()) {
        m_out.action = std::string(top.local);
        m_out.actionNamespace = Resolve(top.name);
    }
    return selfClosing ? Close(top.name) : std::nullopt;
}

void Scanner::Take(const Element& element) {
    const std::string_view local = element.local;
    if (local == "MessageID" && Parent(1) == "Header") {
        m_out.messageId = element.text;
    } else if (local == "Types" && Parent(1) == "Probe") {
        m_out.types = element.text;
    } else if (Parent(1) == "UsernameToken" && Parent(2) == "Security") {
        UsernameToken& token = m_out.token ? *m_out.token : m_out.token.emplace();
        if (local == "Username") {
            token.username = element.text;
        } else if (local == "Password") {
            token.password = element.text;
            token.passwordType = m_passwordType;
        } else if (local == "Nonce") {
            token.nonce = element.text;
        } else if (local == "Created") {
            token.created = element.text;
        }
    }
}

std::optional<std::string> Scanner::Close(std::string_view name) {
    if (m_stack.empty() || m_stack.back().name != name) {
        return "the end tag </" + std::string(name) + "> closes nothing open";
    }
    Take(m_stack.back());
    m_stack.pop_back();
    return std::nullopt;
}

// The end of a markup construct that starts at `at`, or npos.
std::size_t SkipPast(std::string_view text, std::size_t at, std::string_view end) {
    const std::size_t found = text.find(end, at);
    return found == std::string_view::npos ? found : found + end.size();
}

}  // namespace

std::optional<std::string> ScanSoap(std::string_view text, SoapScan& out) {
    out = {};
    Scanner scanner(out);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('<', at);
        if (auto error = scanner.Text(text.substr(at, open - at))) {
            return error;
        }
        if (open == std::string_view::npos) {
            break;
        }
        const std::string_view rest = text.substr(open);
        std::size_t next = std::string_view::npos;
        if (rest.starts_with("<?")) {
            next = SkipPast(text, open, "?>");
        } else if (rest.starts_with("<!--")) {
            next = SkipPast(text, open + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            next = SkipPast(text, open, "]]>");
            if (next != std::string_view::npos) {
                if (auto error = scanner.Text(text.substr(open + 9, next - open - 12))) {
                    return error;
                }
            }
        } else if (rest.starts_with("<!")) {
            return "a DOCTYPE or other declaration, which SOAP forbids";
        } else {
            const std::size_t close = text.find('>', open);
            if (close == std::string_view::npos) {
                return "a tag without its '>'";
            }
            const std::string_view tag = text.substr(open + 1, close - open - 1);
            std::string_view name = tag.substr(tag.starts_with('/') ? 1 : 0);
            while (!name.empty() && (name.back() == ' ' || name.back() == '\t' ||
                                     name.back() == '\r' || name.back() == '\n')) {
                name.remove_suffix(1);
            }
            auto error = tag.starts_with('/') ? scanner.Close(name) : scanner.Open(name);
            if (error) {
                return error;
            }
            next = close + 1;
        }
        if (next == std::string_view::npos) {
            return "markup left open at the end";
        }
        at = next;
    }
    if (!scanner.Done()) {
        return "the Envelope is not closed";
    }
    return std::nullopt;
}

}  // namespace velmora::camsim
