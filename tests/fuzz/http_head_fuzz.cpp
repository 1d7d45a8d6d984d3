#include <cctype>
#include <cstdlib>
#include <sstream>

#include "core/http_body.h"
#include "core/http_head.h"
#include "tests/fuzz/parser_checks.h"

namespace orvix::test {

void check_http_head_input(const std::uint8_t* data, std::size_t size) {
    std::stringbuf in(std::string(reinterpret_cast<const char*>(data), size));
    const http_head_limits limits;
    const http_head head = read_http_head(in, limits);
    // Never more than the head's bound is taken (each line may add its line feed).
    const std::size_t used = size - static_cast<std::size_t>(in.in_avail());
    if (used > limits.total + limits.lines) std::abort();
    if (head.too_large && (!head.status_code.empty() || !head.headers.empty())) std::abort();
    for (char c : head.status_code)
        if (c < '0' || c > '9') std::abort();
    for (const auto& [name, value] : head.headers) {
        if (name.size() > limits.line || value.size() > limits.line) std::abort();
        for (char c : name)
            if (c >= 'A' && c <= 'Z') std::abort();
    }
    if (head.too_large) return;
    // The body never yields more than what follows the head.
    http_body body(in, head);
    char buffer[512];
    std::size_t total = 0;
    while (std::size_t n = body.read(buffer, sizeof buffer)) total += n;
    if (total > size - used) std::abort();
    if (body.complete() && body.failed()) std::abort();
}

}  // namespace orvix::test
