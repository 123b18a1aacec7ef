#pragma once

// Private to engine_services.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine
{
    /// The ids a service client keeps across runs (user id, app-instance id, session count), in a
    /// small JSON object beside its outbox.
    ///
    /// Ids are random 128-bit values drawn from `std::random_device`: they are the install's identity,
    /// not game randomness, so they never touch the game's seeded generator. A file that is not a JSON
    /// object, or a field that is not a valid id, is replaced with a logged warning naming the file
    /// and the field. An empty path keeps the ids for this run only.
    class ServiceIdsFile
    {
    public:
        ServiceIdsFile(std::filesystem::path path, std::string logTag);

        /// The id stored under `field`, or a new one that is stored from now on.
        std::string Id(std::string_view field);
        /// The counter stored under `field` plus one, stored from now on (1 the first time).
        std::int64_t NextCount(std::string_view field);
        /// The value stored under `field`, or null when there is none.
        const nlohmann::json* Find(std::string_view field);
        /// Stores `value` under `field` from now on.
        void Set(std::string_view field, nlohmann::json value);
        /// Forgets `field`.
        void Erase(std::string_view field);

        /// Makes ready to store `value` under `field` at `CommitPrepared`, which then takes nothing
        /// from the heap: the value and the file's text with it are made now. Until then the field
        /// is neither stored nor found. A later `Prepare` replaces the one before.
        void Prepare(std::string_view field, nlohmann::json value);
        /// Stores what `Prepare` made ready (nothing when nothing is); true when it was prepared.
        bool CommitPrepared();

        /// A new random id: 32 lowercase hex digits.
        static std::string NewRandomId();

    private:
        void Load();
        void Save();
        /// Writes `text` as the whole file, beside and renamed over it; false when it could not.
        bool WriteFile(const std::string& text);
        void ReportSaveFailure();
        void Replace(std::string_view field, const std::string& why);

        std::filesystem::path m_path;
        std::filesystem::path m_temporary;
        std::string m_logTag;
        nlohmann::json m_values = nlohmann::json::object();
        // The field `Prepare` made ready, held in its own map node, and the file's text with it
        // (empty once a save made it stale).
        nlohmann::json::object_t::node_type m_prepared;
        std::string m_preparedText;
        bool m_loaded = false;
        bool m_reportedSaveFailure = false;
    };
}
