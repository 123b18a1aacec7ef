/*
 * Decides whether a captured HTTP request is acceptable to a given service, with one check
 * function per service and a dispatcher that picks by service name. A check adds a line to the
 * error list for each rule broken and carries on, giving up early only when the body has no usable
 * list of events to walk. Event keys are collected even from records that had errors, so a caller
 * must look at the errors before counting events. The last function derives the same keys from an
 * outbox line, which lets tests compare what was written with what arrived; the two sides must
 * change together.
 */
#pragma once

// What each service's collector checks in a request, written from the services' references
// (the same pages the clients cite beside their field tables): the address and keys, the
// GameAnalytics signature, and every required field of every record. A request that passes yields
// the events it carries, each as a key that names it, so that tests can count what arrived.

#include "engine/services/support/LocalCollector.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

namespace spellsling::test
{
    struct CollectorKeys
    {
        // Names the app: part of the path for GameAnalytics and Facebook, the firebase_app_id
        // query value for Firebase.
        std::string Key;
        // Used as the HMAC key for GameAnalytics, as the second half of the access token for
        // Facebook and as the api_secret query value for Firebase.
        std::string Secret;
    };

    struct CheckedRequest
    {
        /// Empty when the request is what the collector takes.
        std::vector<std::string> Errors;
        /// One key per event carried.
        std::vector<std::string> Events;
    };

    /// The base64 HMAC-SHA256 of `data`, by OpenSSL's MAC interface (the client signs through
    /// another one).
    inline std::string ExpectedSignature(const std::string& secret, const std::string& data)
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        size_t length = 0;
        // OpenSSL's parameter constructor takes a non-const pointer, so the name needs a writable
        // array. It must also outlive the MAC call, because the parameter refers to it without
        // copying.
        char digestName[] = "SHA256";
        OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", digestName, 0), OSSL_PARAM_construct_end()};
        // A null result means the MAC failed. The text returned then contains characters outside
        // the base64 alphabet, so it can never equal a real signature.
        if (!EVP_Q_mac(nullptr, "HMAC", nullptr, nullptr, params, secret.data(), secret.size(),
                       reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, sizeof digest, &length))
            return "(no signature)";
        // Base64 turns every 3 bytes, rounded up, into 4 characters, and the encoder also writes a
        // terminating zero. For the 32-byte digest that is 4 * 11 + 1 = 45 bytes, and the resize
        // below trims it to the 44 characters written.
        std::string encoded(4 * ((length + 2) / 3) + 1, '\0');
        int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), digest, static_cast<int>(length));
        encoded.resize(static_cast<size_t>(written));
        return encoded;
    }

    namespace detail
    {
        inline bool IsSeconds(const nlohmann::json& v)
        {
            // The range catches a wrong unit: a present-day time in milliseconds has 13 digits and
            // lies far above the upper bound. The type test comes first so that the number is read
            // only from an integer.
            return v.is_number_integer() && v.get<std::int64_t>() > 1500000000 && v.get<std::int64_t>() < 5000000000;
        }

        inline bool Matches(const nlohmann::json& v, const char* pattern)
        {
            // Compiled once per pattern and thread: a collector checks thousands of events.
            thread_local std::map<const char*, std::regex> compiled;
            // The map compares the pointers, not the text. Patterns must therefore be string
            // literals or otherwise live unchanged for the whole program, since a reused buffer
            // would get the regex compiled for its earlier content.
            auto found = compiled.find(pattern);
            if (found == compiled.end())
                found = compiled.emplace(pattern, std::regex(pattern)).first;
            // The pattern must cover the whole string, so the callers need no anchors. A value
            // that is not a string fails without being converted.
            return v.is_string() && std::regex_match(v.get<std::string>(), found->second);
        }

        inline std::string QueryValue(const std::string& target, const std::string& name)
        {
            size_t query = target.find('?');
            if (query == std::string::npos)
                return {};
            // The leading ampersand lets the first parameter be found like the rest and stops a
            // name from matching the tail of a longer one, such as app_id inside firebase_app_id.
            std::string rest = "&" + target.substr(query + 1);
            size_t at = rest.find("&" + name + "=");
            if (at == std::string::npos)
                return {};
            // Skips the ampersand, the name and the equals sign. In
            // "&firebase_app_id=k&api_secret=s" the match for api_secret is at 18, so the value
            // starts at 18 + 10 + 2 = 30. With no further ampersand the length becomes huge and
            // substr stops at the end. Percent escapes are not decoded.
            size_t start = at + name.size() + 2;
            return rest.substr(start, rest.find('&', start) - start);
        }
    }

    /// POST /v2/<game key>/events: a JSON array of events, signed.
    inline CheckedRequest CheckGameAnalytics(const LocalCollector::Request& request, const CollectorKeys& keys)
    {
        using detail::Matches;
        CheckedRequest checked;
        auto fail = [&](const std::string& what) { checked.Errors.push_back(what); };
        if (request.Method != "POST" || request.Target != "/v2/" + keys.Key + "/events")
            fail("address " + request.Method + " " + request.Target);
        // The lookup uses a lower-case header name. The signature is computed over the body
        // exactly as received, so it has to be checked against the raw text and not against
        // re-serialised JSON.
        auto authorization = request.Headers.find("authorization");
        if (authorization == request.Headers.end() ||
            authorization->second != ExpectedSignature(keys.Secret, request.Body))
            fail("signature");
        // With exceptions turned off, malformed text gives a discarded value, which is not an
        // array and so falls into the refusal below.
        nlohmann::json body = nlohmann::json::parse(request.Body, nullptr, false);
        if (!body.is_array() || body.empty())
        {
            fail("body is not a list of events");
            return checked;
        }
        for (const nlohmann::json& e : body)
        {
            const std::string where = "event " + e.dump() + ": ";
            if (!e.is_object())
            {
                fail(where + "not an object");
                // The field reads below require an object; on any other type they would throw.
                continue;
            }
            // The default annotations, required on every event.
            if (!e["device"].is_string() || e["device"].get<std::string>().empty())
                fail(where + "device");
            if (e["v"] != 2)
                fail(where + "v");
            if (!e["user_id"].is_string() || e["user_id"].get<std::string>().empty())
                fail(where + "user_id");
            if (!detail::IsSeconds(e["client_ts"]))
                fail(where + "client_ts in seconds");
            if (!Matches(e["sdk_version"], "rest api v[0-9]+"))
                fail(where + "sdk_version");
            // Accepts one to three numeric parts, such as "linux 6" or "linux 6.8.0". A kernel
            // suffix as in "linux 6.8.0-45" is refused.
            if (!Matches(e["os_version"], "linux [0-9]{1,5}(\\.[0-9]{1,5}){0,2}"))
                fail(where + "os_version");
            if (!e["manufacturer"].is_string() || e["manufacturer"].get<std::string>().empty())
                fail(where + "manufacturer");
            if (e["platform"] != "linux")
                fail(where + "platform");
            if (!Matches(e["session_id"], "[a-z0-9]{8}-[a-z0-9]{4}-[a-z0-9]{4}-[a-z0-9]{4}-[a-z0-9]{12}"))
                fail(where + "session_id");
            if (!e["session_num"].is_number_integer() || e["session_num"].get<std::int64_t>() < 1)
                fail(where + "session_num");
            // The fields of each category.
            const std::string category = e.value("category", "");
            // The category decides which further fields apply and how the key is built. Opening
            // and closing records are keyed by session alone, so a session that arrives twice
            // shows up as a count of 2.
            if (category == "user")
            {
                checked.Events.push_back("user:" + e.value("session_id", ""));
            }
            else if (category == "session_end")
            {
                if (!e["length"].is_number_integer() || e["length"].get<std::int64_t>() < 0)
                    fail(where + "length");
                checked.Events.push_back("session_end:" + e.value("session_id", ""));
            }
            else if (category == "progression")
            {
                // A status followed by one to three parts, as in "Start:level:level1". A fourth
                // part fails, because a colon is not among the characters a part may contain.
                if (!Matches(e["event_id"], "(Start|Complete|Fail)(:[A-Za-z0-9 _.()!?-]{1,64}){1,3}"))
                    fail(where + "event_id");
                if (e.contains("score") && !e["score"].is_number_integer())
                    fail(where + "score");
                checked.Events.push_back("progression:" + e.value("event_id", "") + ":" + e.value("session_id", ""));
            }
            else
            {
                // An unknown category is an error and yields no key, so it cannot be counted as an
                // event.
                fail(where + "category");
            }
        }
        return checked;
    }

    /// POST /<app id>/activities: CUSTOM_APP_EVENTS with the tracking flags, an id and the token.
    inline CheckedRequest CheckFacebook(const LocalCollector::Request& request, const CollectorKeys& keys)
    {
        CheckedRequest checked;
        auto fail = [&](const std::string& what) { checked.Errors.push_back(what); };
        if (request.Method != "POST" || request.Target != "/" + keys.Key + "/activities")
            fail("address " + request.Method + " " + request.Target);
        nlohmann::json body = nlohmann::json::parse(request.Body, nullptr, false);
        if (!body.is_object())
        {
            fail("body is not an object");
            return checked;
        }
        if (body["access_token"] != keys.Key + "|" + keys.Secret)
            fail("access_token");
        if (body["event"] != "CUSTOM_APP_EVENTS")
            fail("event");
        for (const char* flag : {"advertiser_tracking_enabled", "application_tracking_enabled"})
        {
            // Numbers are required: the JSON library compares true and 1 as unequal, so a boolean
            // flag is refused.
            if (body[flag] != 0 && body[flag] != 1)
                fail(flag);
        }
        // Either id is enough; the error is raised only when neither is a string.
        if (!body["advertiser_id"].is_string() && !body["anon_id"].is_string())
            fail("advertiser_id or anon_id");
        if (!body["custom_events"].is_array() || body["custom_events"].empty())
        {
            fail("custom_events");
            return checked;
        }
        for (const nlohmann::json& e : body["custom_events"])
        {
            const std::string where = "custom event " + e.dump() + ": ";
            if (!detail::Matches(e["_eventName"], "[0-9a-zA-Z_][0-9a-zA-Z _-]{0,39}"))
                fail(where + "_eventName");
            if (!detail::IsSeconds(e["_logTime"]))
                fail(where + "_logTime in seconds");
            if (e.contains("_valueToSum") && !e["_valueToSum"].is_number())
                fail(where + "_valueToSum");
            // The whole event serves as its key. The JSON library keeps object fields sorted by
            // name, so the same event gives the same text whatever order its fields were sent in.
            // Two events with identical content share a key.
            checked.Events.push_back(e.dump());
        }
        return checked;
    }

    /// POST /mp/collect?firebase_app_id=...&api_secret=...: an app instance and up to 25 events.
    inline CheckedRequest CheckFirebase(const LocalCollector::Request& request, const CollectorKeys& keys)
    {
        CheckedRequest checked;
        auto fail = [&](const std::string& what) { checked.Errors.push_back(what); };
        // A search limited to position 0 is a prefix test. The two query values are looked up by
        // name, so their order does not matter.
        if (request.Method != "POST" || request.Target.rfind("/mp/collect?", 0) != 0 ||
            detail::QueryValue(request.Target, "firebase_app_id") != keys.Key ||
            detail::QueryValue(request.Target, "api_secret") != keys.Secret)
            fail("address " + request.Method + " " + request.Target);
        nlohmann::json body = nlohmann::json::parse(request.Body, nullptr, false);
        if (!body.is_object())
        {
            fail("body is not an object");
            return checked;
        }
        if (!detail::Matches(body["app_instance_id"], "[0-9a-f]{32}"))
            fail("app_instance_id");
        // The upper limit is inclusive: 25 events pass and 26 are refused, in which case none of
        // them is examined or keyed.
        if (!body["events"].is_array() || body["events"].empty() || body["events"].size() > 25)
        {
            fail("events: 1 to 25");
            return checked;
        }
        for (const nlohmann::json& e : body["events"])
        {
            const std::string where = "event " + e.dump() + ": ";
            if (!detail::Matches(e["name"], "[A-Za-z][A-Za-z0-9_]{0,39}"))
                fail(where + "name");
            if (!e["params"].is_object())
            {
                fail(where + "params");
                // Without a parameter object there is nothing to look into and no key can be
                // built, so the event is passed over after the error.
                continue;
            }
            if (!e["params"]["session_id"].is_number_integer())
                fail(where + "session_id");
            if (!e["params"]["engagement_time_msec"].is_number_integer() ||
                e["params"]["engagement_time_msec"].get<std::int64_t>() < 1)
                fail(where + "engagement_time_msec");
            // A time on the event itself takes precedence over the one shared by the whole
            // request. The lower bound is 1.5e9 seconds expressed in microseconds, so a
            // present-day value in seconds or milliseconds falls well below it.
            const nlohmann::json& micros = e.contains("timestamp_micros") ? e["timestamp_micros"] : body["timestamp_micros"];
            if (!micros.is_number_integer() || micros.get<std::int64_t>() < 1500000000000000)
                fail(where + "timestamp_micros in microseconds");
            // The time is left out of the key, so an event keeps its key whether its time was sent
            // with the event or with the request.
            checked.Events.push_back(e["name"].dump() + e["params"].dump());
        }
        return checked;
    }

    inline CheckedRequest CheckRequest(const std::string& service, const LocalCollector::Request& request,
                                       const CollectorKeys& keys)
    {
        if (service == "game_analytics")
            return CheckGameAnalytics(request, keys);
        if (service == "facebook_analytics")
            return CheckFacebook(request, keys);
        // Any name other than the two above is checked as Firebase, so a misspelt service shows up
        // as errors about the address and not about the name.
        return CheckFirebase(request, keys);
    }

    /// The event keys an outbox line carries, the same way the checks name them.
    inline std::vector<std::string> EventKeysOf(const std::string& service, const nlohmann::json& record)
    {
        // A GameAnalytics outbox line is one event and gives exactly one key. A line of the other
        // services holds a list and gives one key per entry.
        if (service == "game_analytics")
        {
            const std::string category = record.value("category", "");
            if (category == "progression")
                return {"progression:" + record.value("event_id", "") + ":" + record.value("session_id", "")};
            // Gives "user:" or "session_end:" plus the session, the same form the request check
            // builds for those two categories.
            return {category + ":" + record.value("session_id", "")};
        }
        std::vector<std::string> keys;
        if (service == "facebook_analytics")
        {
            for (const nlohmann::json& e : record["custom_events"])
                keys.push_back(e.dump());
            return keys;
        }
        // The record must hold an events list whose entries have a name and params; these are read
        // without a check, since the outbox lines come from the clients under test.
        for (const nlohmann::json& e : record["events"])
            keys.push_back(e["name"].dump() + e["params"].dump());
        return keys;
    }
}
