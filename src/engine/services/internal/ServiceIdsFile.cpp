/*
 * Keeps a JSON object of named values in memory and mirrors it to a file. The first access loads
 * the file; a change goes to `m_values` first and then rewrites the whole file through
 * `WriteFile`, so a failed write leaves the value usable for this run. `Prepare` and
 * `CommitPrepared` split such a change in two: the costly building happens early, and the commit
 * links a map node and writes ready-made text. A `Save` in between empties that text, which sends
 * the commit back to an ordinary save.
 */
#include "engine/services/internal/ServiceIdsFile.h"

#include "engine/log/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>
#include <utility>

namespace engine
{
    namespace
    {
        // Matches what `NewRandomId` makes, so uppercase digits or another length count as damaged
        // and `Id` replaces them.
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
        if (!m_path.empty())
        {
            // Written beside and renamed, so that a stop mid-write never leaves a damaged ids file.
            m_temporary = m_path;
            m_temporary += ".tmp";
        }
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
            // The highest four bits come first: 0x1A2B3C4D gives `1a2b3c4d`, with nibble 0 shifted
            // by 28 and nibble 7 by 0. Word 1 fills positions 8 to 15.
            for (int nibble = 0; nibble < 8; ++nibble)
                id[word * 8 + nibble] = c_Digits[(bits >> (28 - nibble * 4)) & 0xF];
        }
        return id;
    }

    void ServiceIdsFile::Load()
    {
        // Set before reading, so a missing or damaged file is tried once and `m_values` stays the
        // empty object it began as.
        m_loaded = true;
        if (m_path.empty())
            return;
        std::ifstream in(m_path, std::ios::binary);
        if (!in)
            return;
        std::stringstream text;
        text << in.rdbuf();
        // With exceptions turned off, bad input yields a discarded value, which fails the object
        // test below.
        nlohmann::json parsed = nlohmann::json::parse(text.str(), nullptr, false);
        if (parsed.is_object())
        {
            m_values = std::move(parsed);
            return;
        }
        Log::Warning(m_logTag + " " + m_path.string() + ": not a JSON object; new ids replace it");
    }

    bool ServiceIdsFile::WriteFile(const std::string& text)
    {
        // Plain system calls on paths made beforehand: a prepared field is stored without the heap.
        auto open = [this] {
            int fd;
            do
                fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            while (fd < 0 && errno == EINTR);
            return fd;
        };
        int fd = open();
        if (fd < 0 && errno == ENOENT)
        {
            // The error is left unread because the second open tells whether making the folder
            // helped.
            std::error_code error;
            std::filesystem::create_directories(m_path.parent_path(), error);
            fd = open();
        }
        if (fd < 0)
            return false;
        const char* next = text.data();
        size_t left = text.size();
        // `write` may take fewer bytes than asked, so the rest is offered again; stopping with
        // bytes left makes the result false.
        while (left > 0)
        {
            ssize_t written = ::write(fd, next, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break;
            next += written;
            left -= static_cast<size_t>(written);
        }
        bool closed = ::close(fd) == 0;
        // The order matters: the rename replaces the old file only after the whole text was
        // written and the close succeeded, so a failure before it leaves the old ids in place.
        return left == 0 && closed && ::rename(m_temporary.c_str(), m_path.c_str()) == 0;
    }

    void ServiceIdsFile::Save()
    {
        // The prepared text no longer holds what is stored.
        m_preparedText.clear();
        if (m_path.empty())
            return;
        if (!WriteFile(m_values.dump(2) + '\n'))
            ReportSaveFailure();
    }

    void ServiceIdsFile::Prepare(std::string_view field, nlohmann::json value)
    {
        if (!m_loaded)
            Load();
        auto& values = m_values.get_ref<nlohmann::json::object_t&>();
        // Building the entry in a throwaway map and extracting it yields a ready node, which
        // `CommitPrepared` can later link in without allocating.
        nlohmann::json::object_t holder;
        holder.emplace(std::string(field), std::move(value));
        m_prepared = holder.extract(holder.begin());
        // The file's text with the field, made with the field in place for a moment.
        if (values.find(m_prepared.key()) == values.end() && !m_path.empty())
        {
            // The node goes in, the text is made, and the same node comes out again, so `m_values`
            // ends as it was.
            auto placed = values.insert(std::move(m_prepared));
            m_preparedText = m_values.dump(2) + '\n';
            m_prepared = values.extract(placed.position);
        }
        else
        {
            // A field already stored keeps its old value for now, so no text is made and the
            // commit goes through `Save`.
            m_preparedText.clear();
        }
    }

    bool ServiceIdsFile::CommitPrepared()
    {
        if (m_prepared.empty())
            return false;
        // The node is given up either way, so a second commit without a new `Prepare` returns
        // false. If the key exists, nothing is inserted and the node comes back in `placed.node`.
        auto placed = m_values.get_ref<nlohmann::json::object_t&>().insert(std::move(m_prepared));
        if (!placed.inserted)
        {
            // The field came to be stored meanwhile: the prepared value replaces it.
            placed.position->second = std::move(placed.node.mapped());
        }
        if (!placed.inserted || m_preparedText.empty())
        {
            Save();
            return true;
        }
        if (!WriteFile(m_preparedText))
            ReportSaveFailure();
        // Its room is kept for the next prepared text.
        m_preparedText.clear();
        return true;
    }

    void ServiceIdsFile::ReportSaveFailure()
    {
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
            // A stored 4 gives 5; a missing field, -1 or the string "4" starts over and gives 1.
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
        // The pointer reaches into `m_values`: it shows later changes to the field and dangles
        // once `Erase` removes it.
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
        // Erasing an absent field leaves the file untouched.
        if (m_values.erase(std::string(field)) > 0)
            Save();
    }
}
