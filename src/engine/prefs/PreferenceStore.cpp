/*
 * Serves reads from a hash map and sends each change to that map first, then to the SQLite file if
 * one is attached. Open settles which of three forms the store takes: writing to a file, loaded
 * from a file it cannot write, or memory only. Afterwards the methods tell these apart by m_file,
 * which is null in the last two, so setters work the same in every form. Getters go through Find
 * and setters through Write; keys whose rows could not be loaded are held in a separate set.
 */
#include "engine/prefs/PreferenceStore.h"

#include "engine/log/Log.h"
#include "engine/prefs/PreferenceFile.h"

#include <cmath>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

namespace engine
{
    namespace
    {
        const std::string c_MemoryOnly = "; preferences are kept in memory only";

        std::string Quoted(const std::filesystem::path& path)
        {
            // Appended piece by piece: GCC 12 misreads `"'" + string` as an overlapping copy.
            std::string quoted(1, '\'');
            quoted += path.string();
            quoted += '\'';
            return quoted;
        }
    }

    // Prepares eight detached map nodes that Write uses up, one for each new key. They are not
    // refilled, so the ninth new key takes the ordinary allocating path.
    PreferenceStore::PreferenceStore()
    {
        // Room for the keys a game writes for the first time, and for their names.
        constexpr size_t c_SpareEntries = 8;
        constexpr size_t c_KeyRoom = 32;
        m_values.reserve(c_SpareEntries);
        m_spareEntries.reserve(c_SpareEntries);
        for (size_t i = 0; i < c_SpareEntries; ++i)
        {
            // Node handles come only out of a map, so a throwaway map builds each one and extract
            // takes it over; the node outlives the holder.
            Values holder;
            std::string key(c_KeyRoom, ' ');
            // Clearing keeps the capacity, so a later key of up to 32 characters is assigned
            // without a new buffer.
            key.clear();
            holder.emplace(std::move(key), PreferenceValue(0));
            m_spareEntries.push_back(holder.extract(holder.begin()));
        }
    }
    // The special members are defaulted here because the header only forward-declares
    // PreferenceFile, and unique_ptr needs the complete type to destroy it.
    PreferenceStore::PreferenceStore(PreferenceStore&& other) noexcept = default;
    PreferenceStore& PreferenceStore::operator=(PreferenceStore&& other) noexcept = default;
    PreferenceStore::~PreferenceStore() = default;

    PreferenceStore PreferenceStore::OpenInMemory() { return PreferenceStore(); }

    // Gives back a usable store on every path and reports trouble through the log; a caller learns
    // the outcome from IsPersistent and IsReadOnly.
    PreferenceStore PreferenceStore::Open(const std::filesystem::path& dataFolder)
    {
        PreferenceStore store;
        if (dataFolder.empty())
        {
            Log::Error("[PreferenceStore] no data folder given" + c_MemoryOnly);
            return store;
        }
        std::error_code ec;
        // The error_code overload reports failure without throwing, and a folder that already
        // exists is not an error.
        std::filesystem::create_directories(dataFolder, ec);
        if (ec)
        {
            Log::Error("[PreferenceStore] cannot create the data folder " + Quoted(dataFolder) + ": " + ec.message() +
                       c_MemoryOnly);
            return store;
        }

        const std::filesystem::path path = dataFolder / c_FileName;
        // Shared by the writable and read-only paths. The reserve leaves buckets for the spare
        // nodes as well: 20 rows and 8 spares reserve 28, so those first new keys cause no rehash.
        // A file holding nothing but unreadable rows does not count as empty.
        const auto fill = [&store](std::vector<PreferenceFile::Row>& rows, const std::vector<std::string>& unreadable) {
            store.m_values.reserve(rows.size() + store.m_spareEntries.size());
            for (PreferenceFile::Row& row : rows)
                store.m_values.emplace(std::move(row.Key), std::move(row.Value));
            store.m_unreadable.insert(unreadable.begin(), unreadable.end());
            store.m_emptyAtOpen = store.m_values.empty() && store.m_unreadable.empty();
        };
        // A second attempt only follows moving a damaged file aside; if the fresh file fails too,
        // the problem is not the old contents and memory is all that is left.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            auto file = std::make_unique<PreferenceFile>(path);
            std::vector<PreferenceFile::Row> rows;
            PreferenceFile::OpenResult result = file->Open(rows);
            if (result.Status == PreferenceFile::OpenStatus::Ready)
            {
                fill(rows, file->UnreadableKeys());
                store.m_file = std::move(file);
                store.m_filePath = path;
                return store;
            }

            // Reached by an unavailable file on the first attempt, or by any failure on the
            // second. Only the first goes on to try a read-only load, since after a move the old
            // contents are no longer at this path.
            if (result.Status == PreferenceFile::OpenStatus::Unavailable || attempt > 0)
            {
                // A file that cannot be written may still be read: the player's progress is shown
                // and nothing on disk is touched.
                std::error_code exists;
                if (attempt == 0 && std::filesystem::is_regular_file(path, exists) &&
                    file->ReadOnly(rows).Status == PreferenceFile::OpenStatus::Ready)
                {
                    fill(rows, file->UnreadableKeys());
                    store.m_filePath = path;
                    // m_file stays null here, which is what keeps later setters and deletes away
                    // from the disk; the path is kept for FilePath.
                    store.m_readOnly = true;
                    Log::Error("[PreferenceStore] " + Quoted(path) + " cannot be written (" + result.Message +
                               "); the saved progress is read from it, but changes will not be kept");
                    return store;
                }
                Log::Error("[PreferenceStore] cannot use " + Quoted(path) + " (" + result.Message + ")" + c_MemoryOnly);
                return store;
            }
            // The file object is destroyed before the rename, so this store no longer holds the
            // database when its files move.
            file.reset();
            PreferenceFile::MoveResult moved = PreferenceFile::MoveAside(path);
            if (!moved.Moved)
            {
                Log::Error("[PreferenceStore] " + Quoted(path) + " is damaged (" + result.Message +
                           ") and cannot be moved aside (" + moved.Message + ")" + c_MemoryOnly);
                return store;
            }
            Log::Error("[PreferenceStore] " + Quoted(path) + " is damaged (" + result.Message + "); moved aside to " +
                       Quoted(moved.Destination) + " and starting a fresh store");
        }
        return store;
    }

    std::optional<PreferenceStore::Type> PreferenceStore::TypeOf(std::string_view key) const
    {
        const PreferenceValue* value = Find(key);
        if (!value)
            return std::nullopt;
        // Relies on Type listing its members in the order of the variant's alternatives: index 0
        // is Int, 1 is Float, 2 is String. Change both together.
        return static_cast<Type>(value->index());
    }

    bool PreferenceStore::IsUnreadable(std::string_view key) const { return m_unreadable.find(key) != m_unreadable.end(); }

    bool PreferenceStore::KeepCopy(std::string_view reason)
    {
        if (!m_file)
            return true;
        // CopyTo needs a destination that does not exist yet, hence a free name rather than a
        // fixed one.
        const std::filesystem::path destination = PreferenceFile::AsideName(m_filePath);
        std::string error;
        if (!m_file->CopyTo(destination, error))
        {
            Log::Error("[PreferenceStore] cannot keep a copy of " + Quoted(m_filePath) + " as " + Quoted(destination) +
                       " (" + error + ")");
            return false;
        }
        Log::Error("[PreferenceStore] " + Quoted(m_filePath) + ": " + std::string(reason) + "; a copy is kept as " +
                   Quoted(destination));
        return true;
    }

    // Looks up by view through the transparent hash, without building a string. The pointer
    // survives rehashing and stays good until the key's entry is erased.
    const PreferenceValue* PreferenceStore::Find(std::string_view key) const
    {
        auto it = m_values.find(key);
        return it == m_values.end() ? nullptr : &it->second;
    }

    bool PreferenceStore::HasKey(std::string_view key) const { return Find(key) != nullptr; }

    int PreferenceStore::GetInt(std::string_view key, int defaultValue) const
    {
        // Find may return null; std::get_if accepts that and returns null too, so a missing key
        // falls through to the default.
        const PreferenceValue* value = Find(key);
        if (const int* i = std::get_if<int>(value))
            return *i;
        if (const float* f = std::get_if<float>(value))
        {
            // Clamp before rounding: lround of a float beyond the int range is undefined.
            constexpr float c_Upper = 2147483648.0f; // 2^31, the first float above INT_MAX
            if (std::isnan(*f))
                return defaultValue;
            // A stored 3e9 gives INT_MAX here. Values inside the range reach lround, which takes
            // halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
            if (*f >= c_Upper)
                return std::numeric_limits<int>::max();
            if (*f <= -c_Upper)
                return std::numeric_limits<int>::min();
            return static_cast<int>(std::lround(*f));
        }
        return defaultValue;
    }

    float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const
    {
        const PreferenceValue* value = Find(key);
        if (const float* f = std::get_if<float>(value))
            return *f;
        // Ints beyond 2^24 may lose their last digits: 16777217 reads as 16777216.
        if (const int* i = std::get_if<int>(value))
            return static_cast<float>(*i);
        return defaultValue;
    }

    std::string_view PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const
    {
        // The view points into the map's own string. When the default is returned instead, it
        // lives only as long as the caller's storage.
        if (const std::string* s = std::get_if<std::string>(Find(key)))
            return *s;
        return defaultValue;
    }

    void PreferenceStore::SetInt(std::string_view key, int value) { Write(key, PreferenceValue(value)); }

    void PreferenceStore::SetFloat(std::string_view key, float value)
    {
        // SQLite turns NaN into NULL, which the table refuses; better to say so here, naming the key.
        if (std::isnan(value))
        {
            Log::Error("[PreferenceStore] SetFloat refused NaN for key '" + std::string(key) + "'; nothing stored");
            return;
        }
        Write(key, PreferenceValue(value));
    }

    void PreferenceStore::SetString(std::string_view key, std::string_view value)
    {
        // The characters are copied before Write touches the map, so value may be a view that
        // GetString returned.
        Write(key, PreferenceValue(std::in_place_type<std::string>, value));
    }

    // Common end of the setters. A new key takes a spare node while there is one, otherwise a
    // fresh entry; an existing key has its value replaced, whatever its type was.
    void PreferenceStore::Write(std::string_view key, PreferenceValue&& value)
    {
        // The write replaces the row that could not be read, if there was one.
        if (auto bad = m_unreadable.find(key); bad != m_unreadable.end())
            m_unreadable.erase(bad);
        auto it = m_values.find(key);
        if (it == m_values.end() && !m_spareEntries.empty())
        {
            Values::node_type entry = std::move(m_spareEntries.back());
            m_spareEntries.pop_back();
            entry.key().assign(key);
            entry.mapped() = std::move(value);
            // The lookup above found no such key, so the insert takes the node and position points
            // at it.
            it = m_values.insert(std::move(entry)).position;
        }
        else if (it == m_values.end())
            it = m_values.emplace(std::string(key), std::move(value)).first;
        else
            it->second = std::move(value);
        // The in-memory copy is updated even when the file refuses the write (already logged), so the
        // running game sees what it wrote.
        if (m_file)
            m_file->Write(key, it->second);
    }

    void PreferenceStore::DeleteKey(std::string_view key)
    {
        auto it = m_values.find(key);
        if (it != m_values.end())
            m_values.erase(it);
        if (auto bad = m_unreadable.find(key); bad != m_unreadable.end())
            m_unreadable.erase(bad);
        // The file is asked even when memory had no such key: a row skipped at load as invalid goes too.
        if (m_file)
            m_file->Delete(key);
    }

    void PreferenceStore::DeleteAll()
    {
        // Spare nodes are left alone, and so is m_emptyAtOpen, which describes the moment of
        // opening.
        m_values.clear();
        m_unreadable.clear();
        if (m_file)
            m_file->DeleteAll();
    }

    void PreferenceStore::Save()
    {
        if (m_file)
            m_file->Checkpoint();
    }

    // A read-only store has a path but no m_file, so it answers false as well.
    bool PreferenceStore::IsPersistent() const { return m_file != nullptr; }
}
