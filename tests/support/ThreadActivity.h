#pragma once
// What a running process and each of its threads did over a while, read from /proc: wakeups (the
// times a thread went to sleep of its own accord, each of which ends in a wakeup), preemptions and
// processor time (the scheduler's own count, finer than the clock ticks of
// /proc/PID/stat). Plain C++, for tests and benchmarks of the real program.

#include <string>
#include <sys/types.h>
#include <vector>

struct ThreadActivity
{
    int tid = 0;
    std::string name;
    long long wakeups = 0;      // voluntary context switches
    long long preemptions = 0;  // involuntary ones
    long long cpuNs = 0;        // time on a processor, as the scheduler counts it
};

struct ProcessActivity
{
    std::vector<ThreadActivity> threads;
    double seconds = 0;

    double cpuShareOfACore() const;   // 0.01 = 1 %
    double wakeupsPerSecond() const;  // over all threads
    std::string table() const;        // one line per thread, then the totals
};

// The process's counters now (empty threads when it is gone).
ProcessActivity sampleActivity (pid_t pid);

// What the process did between two samples: a thread that started between them counts from zero,
// one that ended counts nothing.
ProcessActivity activityBetween (const ProcessActivity& before, const ProcessActivity& after);
