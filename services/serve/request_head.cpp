#include "serve/request_head.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string text)
{
    // tolower is undefined for negative values, hence the unsigned char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

size_t RequestHead::Take(const char* bytes, size_t count)
{
    size_t taken = 0;
    while (taken < count && m_state == State::kReading) {
        const char c = bytes[taken++];
        if (++m_headBytes > m_limits.headBytes) {
            // The 2049th byte of a line is refused, and a '\r' counts as one. Before the request
            // line is known the status is 414, afterwards 431.
            Refuse(431);
        } else if (c != '\n' && m_line.size() >= m_limits.lineBytes) {
            Refuse(HasRequestLine() ? 431 : 414);
        } else if (c != '\n') {
            m_line += c;
        } else {
            if (!m_line.empty() && m_line.back() == '\r') m_line.pop_back();
            TakeLine(std::move(m_line));
            // A moved-from string has no promised content, so it is emptied explicitly.
            m_line.clear();
        }
    }
    return taken;
}

void RequestHead::TakeLine(std::string line)
{
    if (!HasRequestLine()) {
        if (line.empty()) return;  // a blank line before the request may be skipped
        if (!TakeRequestLine(line)) Refuse(400);
        return;
    }
    if (line.empty()) {
        m_state = State::kComplete;
        return;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0 || line[0] == ' ' || line[0] == '\t') return Refuse(400);
    if (m_headers.size() >= m_limits.headerCount) return Refuse(431);
    std::string name = Lower(line.substr(0, colon));
    if (name == "host" &&
        std::any_of(m_headers.begin(), m_headers.end(), [](const auto& h) { return h.first == "host"; }))
        return Refuse(400);
    m_headers.emplace_back(std::move(name), Trimmed(line.substr(colon + 1)));
}

// "GET /feed?token=abc HTTP/1.1", or the absolute form a proxy sends,
// "GET http://127.0.0.1:8080/feed?token=abc HTTP/1.1".
bool RequestHead::TakeRequestLine(const std::string& line)
{
    const size_t first = line.find(' ');
    const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (second == std::string::npos || line.find(' ', second + 1) != std::string::npos) return false;
    const std::string version = line.substr(second + 1);
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return false;
    std::string target = line.substr(first + 1, second - first - 1);
    const std::string scheme = "http://";
    if (Lower(target.substr(0, scheme.size())) == scheme) {
        const size_t path = target.find_first_of("/?", scheme.size());
        m_targetHost = target.substr(scheme.size(), path - scheme.size());
        if (m_targetHost.empty()) return false;
        target = path == std::string::npos ? "/"
                 : target[path] == '?'     ? "/" + target.substr(path)
                                           : target.substr(path);
    }
    if (target.empty() || target[0] != '/') return false;
    const size_t question = target.find('?');
    m_method = line.substr(0, first);
    m_path = target.substr(0, question);
    m_query = question == std::string::npos ? std::string() : target.substr(question + 1);
    return !m_method.empty();
}

void RequestHead::Refuse(int status)
{
    m_state = State::kRefused;
    m_refusal = status;
    m_line.clear();
    m_headers.clear();
}

std::string RequestHead::Query(const std::string& name) const
{
    const std::string key = name + "=";
    for (size_t start = 0; start < m_query.size();) {
        const size_t end = std::min(m_query.find('&', start), m_query.size());
        if (m_query.compare(start, key.size(), key) == 0)
            return m_query.substr(start + key.size(), end - start - key.size());
        start = end + 1;
    }
    return {};
}

std::string RequestHead::Host() const { return m_targetHost.empty() ? Header("host") : m_targetHost; }

std::string RequestHead::Header(const std::string& name) const
{
    const std::string wanted = Lower(name);
    for (const auto& [key, value] : m_headers) {
        if (key == wanted) return value;
    }
    return {};
}
