// A sending process for the kill tests: it delivers one service's outbox from a data folder to a
// collector, as the game's worker does, until it is killed. The tests start it as a fresh program
// rather than forking themselves, whose collector threads may hold locks (the allocator's among
// them) that a forked copy would inherit held and never see released.
//
//     outbox_sender <data folder> <service> <url> <key> <secret>
//                   <batch size> <timeout ms> <first retry ms> <longest retry ms> <poll ms>

#include "engine/services/OutboxDelivery.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
    bool Number(const char* text, long long& value)
    {
        char* end = nullptr;
        value = std::strtoll(text, &end, 10);
        return end != text && *end == '\0' && value >= 0;
    }
}

int main(int argc, char** argv)
{
    if (argc != 11)
    {
        std::fprintf(stderr, "usage: %s <data folder> <service> <url> <key> <secret> <batch size> <timeout ms> "
                             "<first retry ms> <longest retry ms> <poll ms>\n",
                     argv[0]);
        return 2;
    }
    long long numbers[5] = {};
    for (int i = 0; i < 5; ++i)
    {
        if (!Number(argv[6 + i], numbers[i]))
        {
            std::fprintf(stderr, "%s: argument %d is not a whole number: %s\n", argv[0], 6 + i, argv[6 + i]);
            return 2;
        }
    }
    // Never outlive the test that started this (a test that fails before its kill, or crashes).
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        return 1;

    engine::DeliveryTuning tuning;
    tuning.BatchSize = static_cast<int>(numbers[0]);
    tuning.Timeout = std::chrono::milliseconds(numbers[1]);
    tuning.FirstRetry = std::chrono::milliseconds(numbers[2]);
    tuning.LongestRetry = std::chrono::milliseconds(numbers[3]);
    tuning.Poll = std::chrono::milliseconds(numbers[4]);
    engine::OutboxDelivery sender(argv[1], engine::CollectorSettings{argv[2], argv[3], argv[4], argv[5]}, tuning);
    sender.Start();
    for (;;)
        ::pause();
}
