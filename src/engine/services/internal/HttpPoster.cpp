#include "engine/services/internal/HttpPoster.h"

#include <curl/curl.h>

#include <mutex>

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

        int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
        {
            return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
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
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&m_stop));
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
