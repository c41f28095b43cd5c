#pragma once
// The head of an HTTP/1.x request, taken in as its bytes come, within fixed
// bounds: a request line, a header count and a head size past which the
// request is refused before anything more is read or kept. A second Host
// line is refused: two hosts could each be read by a different check.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct RequestLimits {
    size_t lineBytes = 2048;  // the request line, and any one header line
    size_t headerCount = 64;
    size_t headBytes = 16 * 1024;
};

class RequestHead {
public:
    enum class State { kReading, kComplete, kRefused };

    explicit RequestHead(RequestLimits limits = {}) : m_limits(limits) {}

    // Takes bytes up to the end of the head; how many it took (the rest is
    // a body, which nothing here reads).
    size_t Take(const char* bytes, size_t count);

    State Progress() const { return m_state; }
    bool HasRequestLine() const { return !m_method.empty(); }
    // 400, 414 or 431 when refused.
    int RefusalStatus() const { return m_refusal; }

    const std::string& Method() const { return m_method; }
    const std::string& Path() const { return m_path; }
    // The value of a query parameter, as sent; empty when absent.
    std::string Query(const std::string& name) const;
    // A header's value by its name in any case; empty when absent.
    std::string Header(const std::string& name) const;
    // The host asked for: the authority of an absolute-form request line
    // ("GET http://127.0.0.1:8080/ HTTP/1.1"), which stands over the Host
    // line, else the Host line's.
    std::string Host() const;

private:
    void TakeLine(std::string line);
    bool TakeRequestLine(const std::string& line);
    void Refuse(int status);

    RequestLimits m_limits;
    State m_state = State::kReading;
    int m_refusal = 0;
    size_t m_headBytes = 0;
    std::string m_line;  // the line under way
    std::string m_method, m_path, m_query;
    std::string m_targetHost;                                    // of an absolute-form request line
    std::vector<std::pair<std::string, std::string>> m_headers;  // names in lower case
};
