#pragma once

// Private to engine_services.

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace engine
{
    /// What came back from one POST.
    struct HttpAnswer
    {
        /// The HTTP status, or 0 when no answer came (no connection, timeout, stopped).
        long Status = 0;
        std::string Body;
        /// Why no answer came, in libcurl's words (names neither the address nor a key).
        std::string Failure;
    };

    /// POSTs request bodies over one libcurl handle, so that a worker keeps its connection to a
    /// collector from one batch to the next. One thread at a time; nothing here logs.
    class HttpPoster
    {
    public:
        /// `stop` aborts a transfer under way as soon as it turns true, except that a request whose
        /// body has all gone out gets a few seconds more for its answer.
        explicit HttpPoster(const std::atomic<bool>& stop);
        ~HttpPoster();
        HttpPoster(const HttpPoster&) = delete;
        HttpPoster& operator=(const HttpPoster&) = delete;

        HttpAnswer Post(const std::string& url, const std::vector<std::string>& headers, const std::string& body,
                        std::chrono::milliseconds timeout);

    private:
        void* m_curl = nullptr;
        const std::atomic<bool>& m_stop;
    };
}
