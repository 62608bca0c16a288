/*
 * Samples a process's per-thread scheduler counters from /proc and turns two samples into
 * per-thread differences over the time between them. sampleActivity reads each thread's comm,
 * status and schedstat files, keeps only threads whose counters parsed, and orders them by thread
 * id. activityBetween subtracts an earlier sample from a later one, matching threads by id. The
 * ProcessActivity methods divide by the sample's seconds to give rates, a share of one core and a
 * printable table.
 */
#include "tests/support/ThreadActivity.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <map>
#include <unistd.h>

namespace
{
double monotonicSeconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

long long cpuNsOf (const std::string& dir)
{
    std::ifstream in (dir + "/schedstat");
    // Stays -1 when the file is missing or unreadable, so readThread drops that thread.
    long long ns = -1;
    in >> ns;
    return ns;
}

bool readThread (const std::string& dir, ThreadActivity& t)
{
    std::ifstream comm (dir + "/comm");
    std::getline (comm, t.name);
    std::ifstream status (dir + "/status");
    std::string line;
    bool any = false;
    while (std::getline (status, line))
    {
        long long n = 0;
        // Returns 1 only when the literal prefix matches, so the "nonvoluntary" line never lands
        // here.
        if (std::sscanf (line.c_str(), "voluntary_ctxt_switches: %lld", &n) == 1)
            t.wakeups = n, any = true;
        else if (std::sscanf (line.c_str(), "nonvoluntary_ctxt_switches: %lld", &n) == 1)
            t.preemptions = n;
    }
    t.cpuNs = cpuNsOf (dir);
    // A thread is kept only if its voluntary switch line was found and schedstat was read.
    return any && t.cpuNs >= 0;
}
} // namespace

ProcessActivity sampleActivity (pid_t pid)
{
    ProcessActivity p;
    p.seconds = monotonicSeconds();
    const auto base = "/proc/" + std::to_string (pid);
    if (auto* dir = ::opendir ((base + "/task").c_str()))
    {
        while (auto* entry = ::readdir (dir))
        {
            ThreadActivity t;
            // "." and ".." parse to 0 and are skipped by the tid > 0 test.
            t.tid = std::atoi (entry->d_name);
            if (t.tid > 0 && readThread (base + "/task/" + entry->d_name, t))
                p.threads.push_back (t);
        }
        ::closedir (dir);
    }
    std::sort (p.threads.begin(), p.threads.end(), [] (auto& a, auto& b) { return a.tid < b.tid; });
    return p;
}

ProcessActivity activityBetween (const ProcessActivity& before, const ProcessActivity& after)
{
    ProcessActivity d;
    d.seconds = after.seconds - before.seconds;
    std::map<int, ThreadActivity> threads;
    for (auto& t : after.threads)
        threads[t.tid] = t;
    for (auto& t : before.threads)
    {
        auto& now = threads[t.tid];
        // Indexing the map inserts a default entry with tid 0 when the thread is absent from the
        // later sample.
        if (now.tid == 0)
            now = ThreadActivity { t.tid, t.name, t.wakeups, t.preemptions, t.cpuNs };  // gone since: nothing more counted
        // For a vanished thread this subtracts its own values, leaving zeros; a thread new in the
        // later sample keeps its full counts.
        now.wakeups -= t.wakeups;
        now.preemptions -= t.preemptions;
        now.cpuNs -= t.cpuNs;
    }
    for (auto& [tid, t] : threads)
        d.threads.push_back (t);
    return d;
}

double ProcessActivity::cpuShareOfACore() const
{
    long long ns = 0;
    for (auto& t : threads)
        ns += t.cpuNs;
    // For example, 500,000,000 ns over 2 s gives 0.5 / 2 = 0.25.
    return seconds > 0 ? static_cast<double> (ns) / 1e9 / seconds : 0;
}

double ProcessActivity::wakeupsPerSecond() const
{
    long long all = 0;
    for (auto& t : threads)
        all += t.wakeups;
    return seconds > 0 ? static_cast<double> (all) / seconds : 0;
}

std::string ProcessActivity::table() const
{
    std::string out;
    char line[200];
    for (auto& t : threads)
    {
        std::snprintf (line, sizeof (line), "  %-16s %8.1f wakeups/s %8.1f preemptions/s %7.1f ms CPU\n", t.name.c_str(),
                       t.wakeups / seconds, t.preemptions / seconds, t.cpuNs / 1e6);
        out += line;
    }
    std::snprintf (line, sizeof (line), "  all threads      %8.1f wakeups/s, %.1f ms CPU in %.1f s = %.2f %% of a core\n",
                   wakeupsPerSecond(), cpuShareOfACore() * seconds * 1000, seconds, 100 * cpuShareOfACore());
    return out + line;
}
