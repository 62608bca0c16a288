// The desktop's dialog is a process of its own: it must not outlive the program that opened it,
// however that program ends. The real zenity under the test's display, opened by a small program
// that is then killed or quits.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <juce_core/juce_core.h>

extern char** environ;

namespace
{
// /proc's files tell no size: read to their end.
std::string procFile (pid_t pid, const char* name)
{
    std::ifstream in ("/proc/" + std::to_string (pid) + "/" + name);
    return std::string ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
}

// The children of `parent`, from /proc.
std::vector<pid_t> childrenOf (pid_t parent)
{
    std::vector<pid_t> found;
    DIR* proc = ::opendir ("/proc");
    if (proc == nullptr)
        return found;
    while (const dirent* entry = ::readdir (proc))
    {
        const pid_t pid = std::atoi (entry->d_name);
        if (pid <= 0)
            continue;
        // "pid (name) state ppid ...": the name may hold blanks, the last ')' ends it.
        const std::string stat = procFile (pid, "stat");
        const auto close = stat.rfind (')');
        if (close != std::string::npos && std::atoi (stat.c_str() + std::min (close + 4, stat.size())) == parent)
            found.push_back (pid);
    }
    ::closedir (proc);
    return found;
}

// Alive and not a zombie that nobody reaps.
bool running (pid_t pid)
{
    const std::string all = procFile (pid, "stat");
    const auto close = all.rfind (')');
    return close != std::string::npos && close + 2 < all.size() && all[close + 2] != 'Z';
}

pid_t startChild (const char* mode)
{
    const char* argv[] = { DIALOG_CHILD, mode, nullptr };
    pid_t pid = -1;
    return ::posix_spawn (&pid, argv[0], nullptr, nullptr, const_cast<char* const*> (argv), environ) == 0 ? pid : -1;
}

// The dialog program the child opened, once it runs.
pid_t dialogOf (pid_t child)
{
    for (int waited = 0; waited < 15000; waited += 50)
    {
        for (const pid_t c : childrenOf (child))
            if (procFile (c, "comm") == "zenity\n")
                return c;
        ::usleep (50000);
    }
    return -1;
}

bool endsWithin (pid_t pid, int ms)
{
    for (int waited = 0; waited < ms && running (pid); waited += 20)
        ::usleep (20000);
    return ! running (pid);
}
} // namespace

TEST (DialogEndsWithProgram, KilledTerminatedOrQuitting)
{
    if (juce::File ("/usr/bin/zenity").existsAsFile() == false)
        GTEST_SKIP() << "zenity is not installed";
    struct Case { const char* what; int signal; };
    for (const Case c : { Case { "killed", SIGKILL }, Case { "terminated", SIGTERM }, Case { "quitting", 0 } })
    {
        SCOPED_TRACE (c.what);
        const pid_t child = startChild (c.signal == 0 ? "quit" : "wait");
        ASSERT_GT (child, 0);
        const pid_t dialog = dialogOf (child);
        EXPECT_GT (dialog, 0) << "no zenity started";
        if (c.signal != 0)
            ::kill (child, c.signal);
        int status = 0;
        ASSERT_EQ (::waitpid (child, &status, 0), child);
        if (c.signal == 0)
            EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
        if (dialog > 0)
        {
            EXPECT_TRUE (endsWithin (dialog, 3000)) << "the dialog outlived the program";
            if (running (dialog))
                ::kill (dialog, SIGKILL);
        }
    }
}
