#include "engine/services/internal/ServiceIdsFile.h"

#include "engine/log/Log.h"

#include <fstream>
#include <random>
#include <sstream>
#include <system_error>
#include <utility>

namespace engine
{
    namespace
    {
        bool IsRandomId(const nlohmann::json& value)
        {
            if (!value.is_string())
                return false;
            const std::string& text = value.get_ref<const std::string&>();
            if (text.size() != 32)
                return false;
            for (char c : text)
            {
                if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
                    return false;
            }
            return true;
        }
    }

    ServiceIdsFile::ServiceIdsFile(std::filesystem::path path, std::string logTag)
        : m_path(std::move(path)), m_logTag(std::move(logTag))
    {
    }

    std::string ServiceIdsFile::NewRandomId()
    {
        static constexpr char c_Digits[] = "0123456789abcdef";
        std::random_device device;
        std::string id(32, '0');
        // random_device yields 32 bits a call: four calls make the 128 bits.
        for (int word = 0; word < 4; ++word)
        {
            std::uint32_t bits = device();
            for (int nibble = 0; nibble < 8; ++nibble)
                id[word * 8 + nibble] = c_Digits[(bits >> (28 - nibble * 4)) & 0xF];
        }
        return id;
    }

    void ServiceIdsFile::Load()
    {
        m_loaded = true;
        if (m_path.empty())
            return;
        std::ifstream in(m_path, std::ios::binary);
        if (!in)
            return;
        std::stringstream text;
        text << in.rdbuf();
        nlohmann::json parsed = nlohmann::json::parse(text.str(), nullptr, false);
        if (parsed.is_object())
        {
            m_values = std::move(parsed);
            return;
        }
        Log::Warning(m_logTag + " " + m_path.string() + ": not a JSON object; new ids replace it");
    }

    void ServiceIdsFile::Save()
    {
        if (m_path.empty())
            return;
        std::error_code error;
        std::filesystem::create_directories(m_path.parent_path(), error);
        // Write beside and rename, so that a stop mid-write never leaves a damaged ids file.
        std::filesystem::path temporary = m_path;
        temporary += ".tmp";
        bool written = false;
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << m_values.dump(2) << '\n';
            written = static_cast<bool>(out.flush());
        }
        if (written)
            std::filesystem::rename(temporary, m_path, error);
        if (written && !error)
            return;
        if (!m_reportedSaveFailure)
            Log::Error(m_logTag + " " + m_path.string() + ": cannot store the ids; they last for this run only");
        m_reportedSaveFailure = true;
    }

    void ServiceIdsFile::Replace(std::string_view field, const std::string& why)
    {
        Log::Warning(m_logTag + " " + m_path.string() + ": field '" + std::string(field) + "' " + why +
                     "; a new value replaces it");
    }

    std::string ServiceIdsFile::Id(std::string_view field)
    {
        if (!m_loaded)
            Load();
        std::string key(field);
        auto found = m_values.find(key);
        if (found != m_values.end() && IsRandomId(*found))
            return found->get<std::string>();
        if (found != m_values.end())
            Replace(field, "is not a 32-digit hex id");
        std::string id = NewRandomId();
        m_values[key] = id;
        Save();
        return id;
    }

    std::int64_t ServiceIdsFile::NextCount(std::string_view field)
    {
        if (!m_loaded)
            Load();
        std::string key(field);
        std::int64_t count = 0;
        auto found = m_values.find(key);
        if (found != m_values.end())
        {
            if (found->is_number_integer() && found->get<std::int64_t>() >= 0)
                count = found->get<std::int64_t>();
            else
                Replace(field, "is not a count");
        }
        ++count;
        m_values[key] = count;
        Save();
        return count;
    }

    const nlohmann::json* ServiceIdsFile::Find(std::string_view field)
    {
        if (!m_loaded)
            Load();
        auto found = m_values.find(std::string(field));
        return found == m_values.end() ? nullptr : &*found;
    }

    void ServiceIdsFile::Set(std::string_view field, nlohmann::json value)
    {
        if (!m_loaded)
            Load();
        m_values[std::string(field)] = std::move(value);
        Save();
    }

    void ServiceIdsFile::Erase(std::string_view field)
    {
        if (!m_loaded)
            Load();
        if (m_values.erase(std::string(field)) > 0)
            Save();
    }
}
