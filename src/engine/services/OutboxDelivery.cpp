/*
 * Carries the records of one service's outbox file to its collector over HTTP, on a thread that
 * runs from Start to Stop. Run renames the outbox to a sending file, loads it into Text, and
 * SendPending works through it in batches: NextBatch cuts the batch, BodyOf and AddressOf shape
 * the request, and Classify turns the answer into the next step. Progress is a byte offset into
 * the sending file, noted on disk after an acknowledgement, so a later run resumes there. Refused
 * records end up in a rejected file, while failed requests are repeated after growing pauses. The
 * owner's thread shares with the worker only the wake flags, the counters and the settings.
 */
#include "engine/services/OutboxDelivery.h"

#include "engine/services/DeliveryMessages.h"
#include "engine/services/internal/HttpPoster.h"
#include "engine/services/internal/OutboxSlot.h"
#include "engine/services/internal/Signature.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>
#include <utility>

namespace engine
{
    namespace
    {
        constexpr const char* c_LogTag = "[Delivery]";
        // The measurement endpoint takes 25 events a request at most.
        constexpr int c_FirebaseBatchLimit = 25;
        // The collectors refuse bodies past 1 MB; stay well below.
        constexpr size_t c_LongestBody = 512 * 1024;

        enum class Wire
        {
            GameAnalytics,
            Facebook,
            Firebase,
        };

        // What an answer means for the batch: Acknowledged moves the offset on, Refused splits the
        // batch or sets its single record aside, Failed leaves everything in place for a retry.
        enum class Outcome
        {
            Acknowledged,
            // Refused for good: sending it again would be refused again.
            Refused,
            // Not acknowledged this time: kept and tried again later.
            Failed,
        };

        Wire WireOf(const std::string& service)
        {
            if (service == "facebook_analytics")
                return Wire::Facebook;
            if (service == "firebase_analytics")
                return Wire::Firebase;
            // Any service name other than the two above is spoken to in the GameAnalytics format.
            return Wire::GameAnalytics;
        }

        std::string Escape(const std::string& text)
        {
            // libcurl allocates the result, so it goes back through curl_free, which also takes
            // null. A failed escape becomes an empty string.
            char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
            std::string result = escaped ? escaped : "";
            curl_free(escaped);
            return result;
        }

        // Returns false only when the file cannot be opened, and then leaves `out` as it was;
        // callers that need it empty must clear it first.
        bool ReadWhole(const std::filesystem::path& path, std::string& out)
        {
            std::ifstream in(path, std::ios::binary);
            if (!in)
                return false;
            std::stringstream text;
            text << in.rdbuf();
            out = text.str();
            return true;
        }

        // The acknowledged count, rewritten in place with one fixed-width write: the shortest step
        // between the collector's answer and its note (a kill in between sends that batch again),
        // and a kill leaves either the old count or the new one, never a mix.
        class AckedNote
        {
        public:
            ~AckedNote() { Close(); }

            bool Write(const std::filesystem::path& path, size_t count)
            {
                // The descriptor stays open between batches. It follows the file and not the path,
                // so Close must come before the file is removed, or later counts would go into a
                // file that no longer has a name.
                if (m_fd < 0)
                    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                if (m_fd < 0)
                    return false;
                // Twenty characters hold the largest 64-bit count. A count of 1234 is written as
                // its four digits, 16 spaces and a newline, so nothing of an earlier, longer
                // number shows through; the reader stops at the first space.
                char text[21];
                std::fill(text, text + 20, ' ');
                std::to_chars(text, text + 20, count);
                text[20] = '\n';
                return ::pwrite(m_fd, text, sizeof text, 0) == static_cast<ssize_t>(sizeof text);
            }

            void Close()
            {
                if (m_fd >= 0)
                    ::close(m_fd);
                m_fd = -1;
            }

        private:
            int m_fd = -1;
        };

        bool AppendLine(const std::filesystem::path& path, std::string_view line)
        {
            int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0)
                return false;
            std::string text(line);
            text.push_back('\n');
            // Line and newline go out in a single appending write, and a short write counts as
            // failure.
            bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            // close stands first in the expression so that it runs even after a failed write.
            ok = ::close(fd) == 0 && ok;
            return ok;
        }
    }

    // The delivery thread's state and work. It outlives a Stop, so a later Start goes on with the
    // same counters and the same run of failures.
    struct OutboxDelivery::Worker
    {
        Worker(std::filesystem::path dataFolder, CollectorSettings collector, DeliveryTuning tuning)
            : Collector(std::move(collector)), Tuning(tuning), Kind(WireOf(Collector.Service)),
              Folder(dataFolder / "analytics"), Outbox(Folder / (Collector.Service + ".jsonl")),
              Sending(Folder / (Collector.Service + ".sending.jsonl")),
              Acked(Folder / (Collector.Service + ".sending.acked")),
              Rejected(Folder / (Collector.Service + ".rejected.jsonl")), Slot(OutboxSlot::For(Outbox)),
              Random(std::random_device{}())
        {
            // A batch size below 1 would leave NextBatch unable to take a record, and SendPending
            // would loop without moving on. For Firebase a configured 100 becomes 25.
            Tuning.BatchSize = std::max(1, Tuning.BatchSize);
            if (Kind == Wire::Firebase)
                Tuning.BatchSize = std::min(Tuning.BatchSize, c_FirebaseBatchLimit);
        }

        // The order of these members matters: Kind and the paths are initialised from Collector,
        // and Slot from Outbox, so each must be declared after what it is built from.
        CollectorSettings Collector;
        DeliveryTuning Tuning;
        Wire Kind;
        std::filesystem::path Folder;
        std::filesystem::path Outbox;
        std::filesystem::path Sending;
        std::filesystem::path Acked;
        AckedNote Note;
        std::filesystem::path Rejected;
        OutboxSlot& Slot;

        std::thread Thread;
        // Atomic because the worker reads it between steps without holding WakeMutex; Nudged, in
        // contrast, is only touched under that mutex.
        std::atomic<bool> Stopping{false};
        std::mutex WakeMutex;
        std::condition_variable Wake;
        bool Nudged = false;

        // Raised by the worker and read by Stats from other threads, hence atomic. The members
        // from Random to Limit belong to the worker thread alone and need no lock.
        std::atomic<std::int64_t> Requests{0};
        std::atomic<std::int64_t> Delivered{0};
        std::atomic<std::int64_t> RejectedCount{0};
        std::atomic<std::int64_t> Failures{0};

        std::minstd_rand Random;
        int FailuresInARow = 0;

        // The file being sent, and how far the collector has acknowledged it.
        std::string Text;
        // A byte position in Text, always meant as the start of the first line not yet dealt with.
        size_t Offset = 0;
        // Lines in the next batch at most; halved while a refused record is looked for.
        int Limit = 0;

        void Say(LogLevel level, const std::string& text)
        {
            DeliveryMessages::Post(level, std::string(c_LogTag) + " " + Collector.Service + ": " + text);
        }

        // Waits up to `delay`; false when the worker is stopping.
        bool Pause(std::chrono::milliseconds delay, bool wakeOnNudge)
        {
            std::unique_lock lock(WakeMutex);
            // The condition is tested before waiting, so a nudge that came while the worker was
            // busy ends a poll pause at once.
            Wake.wait_for(lock, delay, [&] { return Stopping.load() || (wakeOnNudge && Nudged); });
            // The nudge is used up even by a retry pause that ignored it. Nothing is missed, since
            // Run looks at the outbox again before its next poll pause.
            Nudged = false;
            return !Stopping.load();
        }

        // ------------------------------------------------------------------------------------
        // Files

        // Takes the game's outbox whole, under the writer's lock; false when there is nothing.
        bool TakeOutbox()
        {
            // Must only run when no sending file exists, as Run checks: the rename below would
            // replace it and lose its unsent records.
            std::error_code error;
            // A count left by a kill after its file went belongs to nothing now.
            Note.Close();
            std::filesystem::remove(Acked, error);
            std::lock_guard lock(Slot.Mutex);
            if (!std::filesystem::exists(Outbox, error) || std::filesystem::file_size(Outbox, error) == 0 || error)
                return false;
            std::filesystem::rename(Outbox, Sending, error);
            if (error)
            {
                Say(LogLevel::Error, "cannot take the outbox to send it (" + error.message() + ")");
                return false;
            }
            // A descriptor opened on the outbox before the rename still refers to the moved file.
            // The counter therefore changes under the same lock as the rename, and only when the
            // rename succeeded.
            ++Slot.Handovers;
            return true;
        }

        void LoadSending()
        {
            Text.clear();
            Offset = 0;
            ReadWhole(Sending, Text);
            std::string count;
            // No count means that nothing of this file was acknowledged yet, so it is sent from
            // its start.
            if (!ReadWhole(Acked, count))
                return;
            size_t acked = 0;
            try
            {
                acked = std::stoull(count);
            }
            catch (...)
            {
                // A count that is not a number becomes one past the end, which is sure to fail the
                // check below.
                acked = Text.size() + 1;
            }
            // The count must end a line of this file; anything else means the file is not the one
            // it counted, and sending again loses nothing.
            if (acked <= Text.size() && (acked == 0 || Text[acked - 1] == '\n'))
            {
                // With Text "a\nb\n" the counts 0, 2 and 4 are accepted; 3 falls inside a line and
                // is not.
                Offset = acked;
                return;
            }
            Say(LogLevel::Warning, "analytics/" + Collector.Service +
                                       ".sending.acked does not fit the file being sent; it is sent from its start");
        }

        // `end` is the byte just past the last finished line, not a number of records. Offset
        // moves before the write, so after a failed write memory is ahead of the file.
        bool Acknowledge(size_t end)
        {
            Offset = end;
            if (Note.Write(Acked, end))
                return true;
            Say(LogLevel::Error, "cannot store how far the collector has acknowledged; delivery pauses");
            return false;
        }

        void FinishSending()
        {
            std::error_code error;
            // The file first: a count without its file is dropped at the next take, while a file
            // without its count would be sent again.
            std::filesystem::remove(Sending, error);
            // Closed before the removal, so that the first count of the next sending file creates
            // a new note.
            Note.Close();
            std::filesystem::remove(Acked, error);
            Text.clear();
            Offset = 0;
        }

        void SetAside(std::string_view line, const std::string& why)
        {
            if (!AppendLine(Rejected, line))
                Say(LogLevel::Error, "cannot keep a refused record in analytics/" + Collector.Service + ".rejected.jsonl");
            ++RejectedCount;
            Say(LogLevel::Warning, why + "; the record is kept in analytics/" + Collector.Service + ".rejected.jsonl");
        }

        // ------------------------------------------------------------------------------------
        // Batches

        struct Batch
        {
            // Records and Lines run in parallel: the parsed form serves grouping, the raw text is
            // what bodies and the rejected file are made from. Lines points into Text, so a batch
            // must not be used after Text is reloaded or cleared.
            std::vector<nlohmann::json> Records;
            std::vector<std::string_view> Lines;
            size_t End = 0;
        };

        // Records that may share one request: the same envelope (Facebook) or app instance
        // (Firebase); every GameAnalytics event stands on its own.
        std::string GroupOf(const nlohmann::json& record) const
        {
            if (Kind == Wire::Facebook)
            {
                // dump on this json type writes keys in sorted order, so two envelopes with the
                // same members match even if their lines order them differently.
                nlohmann::json envelope = record;
                envelope.erase("custom_events");
                return envelope.dump();
            }
            // Relies on Fits having accepted the record; the member is read here without a check.
            if (Kind == Wire::Firebase)
                return record["app_instance_id"].get<std::string>();
            return {};
        }

        bool Fits(const nlohmann::json& record) const
        {
            // Also catches lines that are not JSON: the parse in NextBatch is told not to throw
            // and yields a discarded value, which is no object.
            if (!record.is_object())
                return false;
            if (Kind == Wire::Facebook)
                return record.contains("custom_events") && record["custom_events"].is_array();
            if (Kind == Wire::Firebase)
                return record.contains("events") && record["events"].is_array() &&
                       record.contains("app_instance_id") && record["app_instance_id"].is_string();
            return true;
        }

        // The next batch from `Offset`; lines that cannot be sent at all are set aside on the way.
        Batch NextBatch()
        {
            // A batch ends at the limit, at a record of another group, before the body grows too
            // long, before an unusable line, or at the end of Text. It is empty only when nothing
            // sendable was left, and Offset has then reached the end.
            Batch batch;
            std::string group;
            size_t at = Offset;
            size_t bytes = 0;
            while (at < Text.size() && static_cast<int>(batch.Records.size()) < Limit)
            {
                size_t newline = Text.find('\n', at);
                // `end` includes the newline while `line` does not: for "{}\n" at 0 the line is 2
                // bytes and end is 3. A last line without a newline runs to the end of Text.
                size_t end = newline == std::string::npos ? Text.size() : newline + 1;
                std::string_view line(Text.data() + at, (newline == std::string::npos ? Text.size() : newline) - at);
                if (line.find_first_not_of(" \t\r") == std::string_view::npos)
                {
                    // Offset may pass a blank line only while no record is held. Otherwise it
                    // would also pass records that were never sent; those blanks are covered by a
                    // later End or skipped by the next call.
                    if (batch.Records.empty())
                        Offset = end;
                    at = end;
                    continue;
                }
                nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
                if (!Fits(record))
                {
                    // The bad line waits until the records before it are settled, because
                    // acknowledging its end would mark them as delivered too.
                    if (!batch.Records.empty())
                        break;
                    SetAside(line, "a line of the outbox is not a record of this service");
                    Acknowledge(end);
                    at = end;
                    continue;
                }
                std::string recordGroup = GroupOf(record);
                // The size test applies from the second record on, so a single oversized record is
                // still sent instead of blocking the file. With 524000 bytes gathered, a 300-byte
                // line makes 524300, past the limit of 524288, and starts the next batch.
                if (!batch.Records.empty() && (recordGroup != group || bytes + line.size() > c_LongestBody))
                    break;
                group = std::move(recordGroup);
                bytes += line.size() + 1;
                batch.Records.push_back(std::move(record));
                batch.Lines.push_back(line);
                batch.End = end;
                at = end;
            }
            return batch;
        }

        std::string BodyOf(const Batch& batch) const
        {
            if (Kind == Wire::GameAnalytics)
            {
                // The lines are joined as they stand, without a new serialisation: two records
                // give "[{...},{...}]".
                std::string body = "[";
                for (size_t i = 0; i < batch.Lines.size(); ++i)
                {
                    if (i > 0)
                        body.push_back(',');
                    body.append(batch.Lines[i]);
                }
                body.push_back(']');
                return body;
            }
            if (Kind == Wire::Facebook)
            {
                // The first line supplies the envelope for the whole batch, which holds because
                // GroupOf let in only records with an equal one.
                nlohmann::ordered_json body = nlohmann::ordered_json::parse(batch.Lines.front());
                nlohmann::ordered_json events = nlohmann::ordered_json::array();
                for (const std::string_view line : batch.Lines)
                {
                    nlohmann::ordered_json record = nlohmann::ordered_json::parse(line);
                    for (auto& event : record["custom_events"])
                        events.push_back(std::move(event));
                }
                body["custom_events"] = std::move(events);
                // The token exists only in the request body. Lines set aside in the rejected file
                // are the raw ones and do not contain it.
                body["access_token"] = Collector.Key + "|" + Collector.Secret;
                // The default handler throws on invalid UTF-8, and an exception leaving this
                // thread would end the program; replacing the bad bytes avoids that.
                return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
            }
            // Firebase: each record's time moves onto its events, which then share one request.
            nlohmann::ordered_json body;
            // Besides the events, only this member and the time are taken from the records; other
            // envelope members are not sent.
            body["app_instance_id"] = batch.Records.front()["app_instance_id"];
            nlohmann::ordered_json events = nlohmann::ordered_json::array();
            for (const std::string_view line : batch.Lines)
            {
                nlohmann::ordered_json record = nlohmann::ordered_json::parse(line);
                for (auto& event : record["events"])
                {
                    // A time the event already carries wins over the record's.
                    if (record.contains("timestamp_micros") && !event.contains("timestamp_micros"))
                        event["timestamp_micros"] = record["timestamp_micros"];
                    events.push_back(std::move(event));
                }
            }
            body["events"] = std::move(events);
            return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        }

        // Keys are escaped so that their characters cannot act as part of the path or query: "a:b"
        // becomes "a%3Ab". The Firebase address contains the secret, so it should be kept out of
        // messages.
        std::string AddressOf() const
        {
            switch (Kind)
            {
            case Wire::GameAnalytics: return Collector.Url + "/v2/" + Escape(Collector.Key) + "/events";
            case Wire::Facebook: return Collector.Url + "/" + Escape(Collector.Key) + "/activities";
            case Wire::Firebase:
                return Collector.Url + "/mp/collect?firebase_app_id=" + Escape(Collector.Key) +
                       "&api_secret=" + Escape(Collector.Secret);
            }
            return Collector.Url;
        }

        Outcome Classify(const HttpAnswer& answer) const
        {
            long status = answer.Status;
            if (status >= 200 && status < 300)
            {
                if (Kind == Wire::Facebook)
                {
                    // Here a 2xx status can still mean a refusal, but only if the body says so
                    // plainly. A body that is empty, not JSON or without `success` counts as
                    // acknowledged.
                    nlohmann::json reply = nlohmann::json::parse(answer.Body, nullptr, false);
                    if (reply.is_object() && reply.contains("success") && reply["success"] == false)
                        return Outcome::Refused;
                }
                return Outcome::Acknowledged;
            }
            // Wrong keys or address, a busy or broken collector: the records are not at fault.
            if (status == 0 || status == 401 || status == 403 || status == 404 || status == 408 || status == 429 ||
                status >= 500)
                return Outcome::Failed;
            // What remains, such as 400 or 413, is blamed on the records. SendPending then splits
            // the batch, which also helps when the body was merely too large.
            return Outcome::Refused;
        }

        // ------------------------------------------------------------------------------------
        // The loop

        std::chrono::milliseconds NextRetry()
        {
            double delay = static_cast<double>(Tuning.FirstRetry.count());
            // The first failure waits FirstRetry and each further one doubles it. With 5 s and a
            // longest retry of 60 s the waits are 5, 10, 20, 40, then 60 s. The loop stops once
            // the limit is reached, so a long outage cannot overflow the value.
            for (int i = 1; i < FailuresInARow && delay < static_cast<double>(Tuning.LongestRetry.count()); ++i)
                delay *= 2.0;
            delay = std::min(delay, static_cast<double>(Tuning.LongestRetry.count()));
            // A little spread, so that many games coming back online do not all retry at once.
            std::uniform_real_distribution<double> spread(0.9, 1.1);
            // The spread comes after the cap, so a 60 s wait ends up between 54 and 66 s.
            return std::chrono::milliseconds(static_cast<long long>(delay * spread(Random)));
        }

        void Failed(const HttpAnswer& answer)
        {
            ++Failures;
            ++FailuresInARow;
            // Quiet while offline: one line when the failures start, none on every retry.
            if (FailuresInARow == 1)
            {
                if (answer.Status == 0)
                    Say(LogLevel::Info, "the collector cannot be reached (" + answer.Failure +
                                            "); the records stay in the outbox and are sent later");
                else
                    Say(LogLevel::Warning, "the collector answered " + std::to_string(answer.Status) +
                                               (answer.Status == 401 || answer.Status == 403
                                                    ? " (are the keys in analytics/delivery.json right?)"
                                                    : "") +
                                               "; the records stay in the outbox and are sent later");
            }
        }

        // Sends what the file being sent still holds; false when the worker is stopping.
        bool SendPending(HttpPoster& poster)
        {
            Limit = Tuning.BatchSize;
            while (Offset < Text.size())
            {
                if (Stopping.load())
                    return false;
                Batch batch = NextBatch();
                // NextBatch has skipped or set aside all that was left, so the loop condition now
                // ends the loop.
                if (batch.Records.empty())
                    continue;
                std::string body = BodyOf(batch);
                std::vector<std::string> headers{"Content-Type: application/json"};
                // The signature covers the exact bytes posted; the body must not change after this
                // point.
                if (Kind == Wire::GameAnalytics)
                    headers.push_back("Authorization: " + HmacSha256Base64(Collector.Secret, body));
                ++Requests;
                HttpAnswer answer = poster.Post(AddressOf(), headers, body, Tuning.Timeout);
                Outcome outcome = Classify(answer);
                // An acknowledgement is stored even on the way out: those records must not go twice.
                if (Stopping.load() && outcome != Outcome::Acknowledged)
                    return false;
                switch (outcome)
                {
                case Outcome::Acknowledged:
                    if (FailuresInARow > 0)
                        Say(LogLevel::Info, "the collector is back; delivery goes on");
                    FailuresInARow = 0;
                    // Without a stored count, sending on would widen the gap between file and
                    // memory. After the pause, true takes Run back to LoadSending, which resumes
                    // from the count the file really holds.
                    if (!Acknowledge(batch.End))
                        return Pause(Tuning.LongestRetry, false);
                    Delivered += static_cast<std::int64_t>(batch.Records.size());
                    if (Stopping.load())
                        return false;
                    break;
                case Outcome::Refused:
                    FailuresInARow = 0;
                    // The limit halves until the culprit stands alone. With 20 records and the 7th
                    // bad: 1-20 and 1-10 are refused, 1-5 pass, 6-10 and 6-7 are refused, 6
                    // passes, and 7 is refused alone and set aside. Acknowledged batches on the
                    // way keep the small limit; only setting a record aside restores the full
                    // size.
                    if (batch.Records.size() > 1)
                    {
                        // Look for the refused record in ever smaller batches.
                        Limit = std::max(1, static_cast<int>(batch.Records.size()) / 2);
                        break;
                    }
                    // Set aside before it is acknowledged: a kill in between may send the record
                    // once more, but does not lose it.
                    SetAside(batch.Lines.front(),
                             "the collector refused a record (answer " + std::to_string(answer.Status) + ")");
                    Acknowledge(batch.End);
                    Limit = Tuning.BatchSize;
                    break;
                case Outcome::Failed:
                    // Counts the failure first, since NextRetry derives its delay from
                    // FailuresInARow. Offset has not moved, so the next round builds the same
                    // batch again.
                    Failed(answer);
                    if (!Pause(NextRetry(), false))
                        return false;
                    break;
                }
            }
            FinishSending();
            return true;
        }

        void Run()
        {
            std::error_code error;
            std::filesystem::create_directories(Folder, error);
            HttpPoster poster(Stopping);
            while (!Stopping.load())
            {
                // A sending file left by an earlier run goes first. This keeps the records in
                // order, and the outbox is only taken once that file is gone.
                if (!std::filesystem::exists(Sending, error) && !TakeOutbox())
                {
                    if (!Pause(Tuning.Poll, true))
                        break;
                    continue;
                }
                LoadSending();
                if (!SendPending(poster))
                    break;
            }
        }
    };

    OutboxDelivery::OutboxDelivery(std::filesystem::path dataFolder, CollectorSettings collector, DeliveryTuning tuning)
        : m_worker(std::make_unique<Worker>(std::move(dataFolder), std::move(collector), tuning))
    {
    }

    // Stopping here is required: destroying a std::thread that is still joinable ends the program,
    // and the thread uses the Worker that is about to be freed.
    OutboxDelivery::~OutboxDelivery() { Stop(); }

    void OutboxDelivery::Start()
    {
        // A second call while the thread exists does nothing. After Stop the thread is no longer
        // joinable, so delivery can be started again, which is why Stopping is reset below.
        if (m_worker->Thread.joinable())
            return;
        m_worker->Stopping = false;
        m_worker->Thread = std::thread([worker = m_worker.get()] { worker->Run(); });
    }

    void OutboxDelivery::Stop()
    {
        if (!m_worker->Thread.joinable())
            return;
        {
            // The flag is atomic, yet set under the mutex: otherwise it could change between the
            // worker's test and its wait, the notification would be missed, and join would last
            // the whole pause.
            std::lock_guard lock(m_worker->WakeMutex);
            m_worker->Stopping = true;
        }
        m_worker->Wake.notify_all();
        m_worker->Thread.join();
    }

    // Cuts a poll pause short so that new records are picked up at once. Retry pauses are not
    // shortened, so nudging cannot hurry a collector that is failing.
    void OutboxDelivery::Nudge()
    {
        {
            std::lock_guard lock(m_worker->WakeMutex);
            m_worker->Nudged = true;
        }
        m_worker->Wake.notify_all();
    }

    DeliveryStats OutboxDelivery::Stats() const
    {
        // The four counters are read one after another, so they need not describe the same
        // instant. Requests is raised before the post and may include one still under way.
        return {m_worker->Requests.load(), m_worker->Delivered.load(), m_worker->RejectedCount.load(),
                m_worker->Failures.load()};
    }

    // Nothing here changes the settings after construction, so the reference can be read while the
    // worker runs; it is valid as long as this object.
    const CollectorSettings& OutboxDelivery::Collector() const { return m_worker->Collector; }
}
