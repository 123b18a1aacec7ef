#include "engine/services/internal/HttpPoster.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>
#include <optional>

namespace engine
{
    namespace
    {
        // Answers longer than this are cut: the workers read no more than a status object.
        constexpr size_t c_LongestAnswer = 64 * 1024;

        size_t Collect(char* data, size_t size, size_t count, void* user)
        {
            auto* body = static_cast<std::string*>(user);
            size_t bytes = size * count;
            if (body->size() < c_LongestAnswer)
                body->append(data, std::min(bytes, c_LongestAnswer - body->size()));
            return bytes;
        }

        // Once the collector has the whole body it may already have taken the records: on the
        // way out its answer is waited for (this long at most), so that what it took is noted and
        // not sent again by the next run. A body not yet all sent is abandoned at once.
        constexpr std::chrono::milliseconds c_AnswerWaitOnStop{5000};

        struct Transfer
        {
            const std::atomic<bool>* Stop = nullptr;
            std::optional<std::chrono::steady_clock::time_point> StopSeen;
        };

        int Progress(void* user, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploaded)
        {
            auto* transfer = static_cast<Transfer*>(user);
            if (!transfer->Stop->load())
                return 0;
            const auto now = std::chrono::steady_clock::now();
            if (!transfer->StopSeen)
                transfer->StopSeen = now;
            const bool bodySent = uploadTotal > 0 && uploaded >= uploadTotal;
            return bodySent && now - *transfer->StopSeen < c_AnswerWaitOnStop ? 0 : 1;
        }
    }

    HttpPoster::HttpPoster(const std::atomic<bool>& stop) : m_stop(stop)
    {
        static std::once_flag s_global;
        std::call_once(s_global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        m_curl = curl_easy_init();
    }

    HttpPoster::~HttpPoster()
    {
        if (m_curl)
            curl_easy_cleanup(static_cast<CURL*>(m_curl));
    }

    HttpAnswer HttpPoster::Post(const std::string& url, const std::vector<std::string>& headers,
                                const std::string& body, std::chrono::milliseconds timeout)
    {
        HttpAnswer answer;
        CURL* curl = static_cast<CURL*>(m_curl);
        if (!curl)
        {
            answer.Failure = "libcurl could not start";
            return answer;
        }
        curl_easy_reset(curl);
        curl_slist* list = nullptr;
        for (const std::string& header : headers)
            list = curl_slist_append(list, header.c_str());
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.Body);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
        Transfer transfer{&m_stop, std::nullopt};
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        // An "Expect: 100-continue" round trip would only slow every large batch down.
        list = curl_slist_append(list, "Expect:");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);

        CURLcode code = curl_easy_perform(curl);
        if (code == CURLE_OK)
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.Status);
        else
            answer.Failure = curl_easy_strerror(code);
        curl_slist_free_all(list);
        return answer;
    }
}
