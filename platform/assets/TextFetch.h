#pragma once
// Internal: fetches one small text file from the delivery server (main address, then the fallback when
// it differs), bounded in size and time.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/http/Request.h"

namespace vorn::assets::detail {

class TextFetch {
public:
    TextFetch(std::vector<std::string> urls, int timeoutSeconds, std::size_t maxBytes);
    ~TextFetch();
    // True once finished (successfully or not).
    bool Poll();
    bool Succeeded() const { return done_ && error_.empty(); }
    const std::string& Text() const { return text_; }
    [[nodiscard]] const std::string& Error() const { return error_; }
    void Abort();

private:
    void StartNext();
    std::vector<std::string> urls_;
    std::size_t next_ = 0;
    int timeout_;
    std::size_t maxBytes_;
    Ref<http::Request> request_;
    std::string text_, error_;
    std::vector<std::string> failures_;
    bool done_ = false;
};

// "<url>: <what went wrong>" for a finished request, empty when it brought a 200 answer.
[[nodiscard]] std::string RequestFailure(http::Request& request);

}  // namespace vorn::assets::detail
