#pragma once

// Test support shared by the service-client and analytics suites.

#include "engine/log/Log.h"
#include "engine/services/ServiceDispatcher.h"
#include "engine/services/ServiceFailures.h"
#include "engine/services/ServiceObserver.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace spellsling::test
{
    /// A fresh folder under the system's temporary folder, removed with everything in it.
    class TempFolder
    {
    public:
        TempFolder()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "spellsling-XXXXXX").string();
            if (char* made = ::mkdtemp(pattern.data()))
                m_path = made;
        }
        ~TempFolder()
        {
            std::error_code ignored;
            if (!m_path.empty())
                std::filesystem::remove_all(m_path, ignored);
        }
        TempFolder(const TempFolder&) = delete;
        TempFolder& operator=(const TempFolder&) = delete;

        const std::filesystem::path& Path() const { return m_path; }

    private:
        std::filesystem::path m_path;
    };

    inline std::filesystem::path OutboxOf(const std::filesystem::path& dataFolder, const std::string& service)
    {
        return dataFolder / "analytics" / (service + ".jsonl");
    }

    inline std::filesystem::path IdsFileOf(const std::filesystem::path& dataFolder, const std::string& service)
    {
        return dataFolder / "analytics" / (service + ".ids.json");
    }

    inline std::string ReadText(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    inline void WriteText(const std::filesystem::path& path, const std::string& text)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

    /// The raw lines of a file (a missing file has none).
    inline std::vector<std::string> ReadLines(const std::filesystem::path& path)
    {
        std::vector<std::string> lines;
        std::ifstream in(path, std::ios::binary);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    /// Every line of an outbox, parsed; a line that is not JSON fails the test.
    inline std::vector<nlohmann::json> ReadRecords(const std::filesystem::path& path)
    {
        std::vector<nlohmann::json> records;
        for (const std::string& line : ReadLines(path))
        {
            nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
            EXPECT_FALSE(record.is_discarded()) << path << ": not JSON: " << line;
            records.push_back(std::move(record));
        }
        return records;
    }

    /// The records of one GameAnalytics category ("progression", "user", "session_end").
    inline std::vector<nlohmann::json> OfCategory(const std::vector<nlohmann::json>& records, const std::string& category)
    {
        std::vector<nlohmann::json> found;
        for (const nlohmann::json& r : records)
        {
            if (r.value("category", "") == category)
                found.push_back(r);
        }
        return found;
    }

    /// The one custom event of a Facebook record.
    inline nlohmann::json CustomEvent(const nlohmann::json& record)
    {
        EXPECT_TRUE(record["custom_events"].is_array() && record["custom_events"].size() == 1) << record;
        return record["custom_events"][0];
    }

    /// The parameters of a Facebook record's custom event: its members without the service's own
    /// underscore fields.
    inline nlohmann::json AppEventParameters(const nlohmann::json& record)
    {
        nlohmann::json parameters = nlohmann::json::object();
        const nlohmann::json event = CustomEvent(record);
        for (const auto& [name, value] : event.items())
        {
            if (name.empty() || name[0] != '_')
                parameters[name] = value;
        }
        return parameters;
    }

    /// The parameters of a Firebase record's event, without the session's two that the client adds
    /// (after checking that they are there).
    inline nlohmann::json EventParameters(const nlohmann::json& record)
    {
        nlohmann::json params = record["events"][0]["params"];
        for (const char* session : {"session_id", "engagement_time_msec"})
        {
            EXPECT_TRUE(params.contains(session) && params[session].is_number_integer()) << record;
            params.erase(session);
        }
        return params;
    }

    /// Runs the service completions of `frames` frames.
    inline void PumpFrames(int frames)
    {
        for (int i = 0; i < frames; ++i)
            engine::ServiceDispatcher::Pump();
    }

    /// A temporary data folder, and the service switches and queue left as a fresh run has them.
    class ServiceTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_FALSE(m_folder.Path().empty()) << "mkdtemp failed";
            ResetServices();
        }
        void TearDown() override { ResetServices(); }

        static void ResetServices()
        {
            engine::ServiceDispatcher::Clear();
            engine::ServiceFailures::Clear();
            engine::ServiceObserver::Clear();
        }

        const std::filesystem::path& DataFolder() const { return m_folder.Path(); }
        std::vector<nlohmann::json> Records(const std::string& service) const
        {
            return ReadRecords(OutboxOf(DataFolder(), service));
        }

        engine::LogCapture m_log;

    private:
        TempFolder m_folder;
    };
}
