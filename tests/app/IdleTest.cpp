// The real program left alone on the content page with no instrument: it must cost close to
// nothing, as musicians leave it open for hours on a laptop on battery.
#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include "tests/support/ThreadActivity.h"

extern char** environ;

namespace
{
bool run (const std::string& command, std::string* output = nullptr)
{
    auto* pipe = ::popen (command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    char buf[256];
    while (std::fgets (buf, sizeof (buf), pipe) != nullptr)
        if (output != nullptr)
            *output += buf;
    return ::pclose (pipe) == 0;
}

struct RunningEditor
{
    RunningEditor()
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
        char* argv[] = { const_cast<char*> (KE_EDITOR_EXECUTABLE), nullptr };
        if (posix_spawn (&pid, argv[0], &actions, nullptr, argv, environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
    }
    ~RunningEditor()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGTERM);
            int status = 0;
            ::waitpid (pid, &status, 0);
        }
    }
    pid_t pid = -1;
};
} // namespace

TEST (Idle, TheContentPageWithNoInstrumentSleeps)
{
    if (! run ("xdotool getmouselocation"))
        GTEST_SKIP() << "no xdotool";
    RunningEditor editor;
    ASSERT_GT (editor.pid, 0);
    // Its window shown, the pointer resting on it (on the library list: a tooltip comes and stays).
    std::string window;
    for (int i = 0; i < 100 && window.empty(); ++i)
    {
        ::usleep (100'000);
        run ("xdotool search --onlyvisible --pid " + std::to_string (editor.pid) + " --name '^K-Editor$' 2>/dev/null", &window);
    }
    ASSERT_FALSE (window.empty()) << "no K-Editor window";
    window.erase (window.find ('\n'));
    ASSERT_TRUE (run ("xdotool mousemove --window " + window + " 800 400"));
    ::sleep (3);

    const auto before = sampleActivity (editor.pid);
    ::sleep (10);
    const auto idle = activityBetween (before, sampleActivity (editor.pid));
    ASSERT_EQ (::kill (editor.pid, 0), 0) << "the program ended";
    std::printf ("%s", idle.table().c_str());
    EXPECT_LE (idle.wakeupsPerSecond(), 100);
#if KE_AS_SHIPPED
    // The goal is 1 %, met with room (0.2-0.6 % on a quiet machine); a busy shared machine makes
    // each wakeup dearer (2.02 % seen with a virtual machine running beside it), so the test allows
    // 2.5 %. Before the window slept it took 3-4 %; the wakeups above tell that apart best.
    EXPECT_LE (idle.cpuShareOfACore(), 0.025);
#endif
}
