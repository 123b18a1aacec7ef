/*
 * Turns the delivery file's JSON into settings plus a list of readable errors. The loader parses
 * the text, reports unknown top-level names, then reads the switch, the pacing numbers and one
 * section per service in a fixed table. The damage of a wrong field is kept small: a bad number
 * leaves its default, and a bad service field leaves out that service while the others are still
 * read. No state is kept between calls.
 */
#include "engine/services/DeliverySettings.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>

namespace engine
{
    namespace
    {
        struct ServiceFields
        {
            const char* Service;
            const char* KeyField;
            const char* SecretField;
        };

        // Both the check for unknown names and the reading of sections walk this table, so a new
        // row is enough for a service to be accepted in both. Its order is also the order of the
        // resulting collectors.
        constexpr ServiceFields c_Services[] = {
            {"game_analytics", "game_key", "secret_key"},
            {"facebook_analytics", "app_id", "client_token"},
            {"firebase_analytics", "firebase_app_id", "api_secret"},
        };

        // Secrets go out over the network only encrypted; plain http is for a collector on this
        // machine (a test collector, a local relay).
        bool IsAcceptableUrl(const std::string& url)
        {
            auto startsWith = [&](std::string_view prefix) { return url.rfind(prefix, 0) == 0; };
            // The prefix is 8 characters long, so the scheme alone is refused and at least one
            // character must follow it.
            if (startsWith("https://"))
                return url.size() > 8;
            for (std::string_view local : {"http://127.0.0.1", "http://localhost", "http://[::1]"})
            {
                if (startsWith(local))
                {
                    // Looks at the character just after the host name. The end, a colon or a slash
                    // finishes the name; a letter or a dot means a longer name that merely begins
                    // the same way, such as "localhost2", and is refused.
                    char next = url.size() > local.size() ? url[local.size()] : '\0';
                    if (next == '\0' || next == ':' || next == '/')
                        return true;
                }
            }
            return false;
        }

        bool IsPlainText(const std::string& value)
        {
            // Reading bytes as unsigned lets UTF-8 text pass: its bytes of 0x80 and up could be
            // negative as plain char and fall under the 0x21 limit, which is meant for spaces and
            // control characters.
            for (unsigned char c : value)
            {
                if (c < 0x21 || c == 0x7F)
                    return false;
            }
            return !value.empty();
        }
    }

    std::filesystem::path DeliverySettingsFile(const std::filesystem::path& dataFolder)
    {
        return dataFolder / "analytics" / "delivery.json";
    }

    DeliverySettingsResult LoadDeliverySettings(const std::filesystem::path& file)
    {
        DeliverySettingsResult result;
        std::ifstream in(file, std::ios::binary);
        // Any failure to open ends here, not just a missing file: the defaults come back with
        // delivery off and no error.
        if (!in)
            return result;
        std::stringstream text;
        text << in.rdbuf();
        const std::string where = file.string() + ": ";
        // With exceptions turned off, bad syntax yields a discarded value, which is not an object
        // either, so the next test catches both broken text and valid JSON of another kind, such
        // as a list.
        nlohmann::json root = nlohmann::json::parse(text.str(), nullptr, false);
        if (!root.is_object())
        {
            result.Errors.push_back(where + "not a JSON object; analytics delivery stays off");
            return result;
        }

        for (const auto& [name, value] : root.items())
        {
            bool known = name == "enabled" || name == "batch_size" || name == "timeout_seconds" ||
                         name == "retry_seconds" || name == "longest_retry_seconds" || name == "poll_seconds";
            for (const ServiceFields& service : c_Services)
                known = known || name == service.Service;
            if (!known)
                result.Errors.push_back(where + "field '" + name + "' is not a delivery setting; it is ignored");
        }

        DeliverySettings& settings = result.Settings;
        if (root.contains("enabled"))
        {
            if (root["enabled"].is_boolean())
                settings.Enabled = root["enabled"].get<bool>();
            else
                result.Errors.push_back(where + "field 'enabled' must be true or false; delivery stays off");
        }

        // Checks one optional number and hands it to `apply` only when it lies within the bounds,
        // both included. An absent field keeps its default silently; a "batch_size" of 0 keeps 100
        // and reports the range "1 to 1000".
        auto number = [&](const char* field, double least, double most, auto apply) {
            if (!root.contains(field))
                return;
            const nlohmann::json& value = root[field];
            if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < least ||
                value.get<double>() > most)
            {
                std::ostringstream range;
                range << least << " to " << most;
                result.Errors.push_back(where + "field '" + field + "' must be a number from " + range.str() +
                                        "; the default is kept");
                return;
            }
            apply(value.get<double>());
        };
        using std::chrono::milliseconds;
        // Rounds to whole milliseconds: 0.05 becomes 50. The smallest bound used below, 0.01,
        // gives 10, so no accepted time turns into zero.
        auto ms = [](double seconds) { return milliseconds(static_cast<long long>(std::llround(seconds * 1000.0))); };
        DeliveryTuning& tuning = settings.Tuning;
        // The cast cuts off a fraction, so 2.9 becomes 2; the lower bound of 1 keeps the result
        // from reaching 0.
        number("batch_size", 1, 1000, [&](double v) { tuning.BatchSize = static_cast<int>(v); });
        number("timeout_seconds", 0.05, 600, [&](double v) { tuning.Timeout = ms(v); });
        number("retry_seconds", 0.01, 3600, [&](double v) { tuning.FirstRetry = ms(v); });
        number("longest_retry_seconds", 0.01, 86400, [&](double v) { tuning.LongestRetry = ms(v); });
        number("poll_seconds", 0.01, 3600, [&](double v) { tuning.Poll = ms(v); });
        // Keeps the longest wait from being shorter than the first one, which can happen with a
        // single field set: "retry_seconds" of 600 against the default longest wait of 300 raises
        // the latter to 600.
        if (tuning.LongestRetry < tuning.FirstRetry)
            tuning.LongestRetry = tuning.FirstRetry;

        for (const ServiceFields& service : c_Services)
        {
            if (!root.contains(service.Service))
                continue;
            const std::string section = where + "field '" + service.Service;
            const nlohmann::json& fields = root[service.Service];
            if (!fields.is_object())
            {
                result.Errors.push_back(section + "' must be an object; " + service.Service + " is not delivered");
                continue;
            }
            CollectorSettings collector;
            collector.Service = service.Service;
            // Cleared by any of the three reads below, which all run regardless, so that one load
            // reports every wrong field of the section.
            bool ok = true;
            // The values are never quoted back: one of them is a secret.
            auto text = [&](const char* field, std::string& out, auto valid, const char* what) {
                auto found = fields.find(field);
                // The order matters: the iterator must not be used at the end, and
                // get<std::string> throws on a value of another type, so both are ruled out before
                // the validator runs.
                if (found == fields.end() || !found->is_string() || !valid(found->get<std::string>()))
                {
                    result.Errors.push_back(section + "." + field + "' " + what + "; " + service.Service +
                                            " is not delivered");
                    ok = false;
                    return;
                }
                out = found->get<std::string>();
            };
            text("url", collector.Url, IsAcceptableUrl,
                 "must be an https address (plain http only to 127.0.0.1 or localhost)");
            text(service.KeyField, collector.Key, IsPlainText, "must be a string without spaces");
            text(service.SecretField, collector.Secret, IsPlainText, "must be a string without spaces");
            for (const auto& [name, value] : fields.items())
            {
                if (name != "url" && name != service.KeyField && name != service.SecretField)
                    result.Errors.push_back(section + "." + name + "' is not a setting of " + service.Service +
                                            "; it is ignored");
            }
            if (ok)
            {
                // Drops trailing slashes, so a base address ending in "//" is stored without
                // either. The size limit stops the loop from cutting into the 8 characters of the
                // https prefix.
                while (collector.Url.size() > 8 && collector.Url.back() == '/')
                    collector.Url.pop_back();
                settings.Collectors.push_back(std::move(collector));
            }
        }
        return result;
    }
}
