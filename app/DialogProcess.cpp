/*
 * Runs a child through fork and execve with its standard output on a non-blocking pipe. Callers
 * then pull output and learn of the child's end by calling poll repeatedly, and stop escalates
 * from SIGTERM to SIGKILL on the child's whole process group. reap records the wait status once.
 * One object runs at most one child, because start refuses once child has been set.
 */
#include "app/DialogProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

DialogProcess::~DialogProcess()
{
    stop();
}

bool DialogProcess::start (const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment)
{
    if (argv.empty() || child > 0)
        return false;

    // Everything the child needs is made before the fork: it may only make async-signal-safe calls.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back (const_cast<char*> (a.c_str()));
    args.push_back (nullptr);
    std::vector<char*> env;
    // An inherited entry is dropped when an extra shares its "NAME=" prefix. "WINDOWID=5" drops
    // "WINDOWID=3" but keeps "WINDOWIDX=1", because the compared prefix includes the '='. An extra
    // without '=' replaces nothing but is still appended.
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
    {
        bool replaced = false;
        for (const auto& extra : extraEnvironment)
        {
            const auto eq = extra.find ('=');
            replaced = replaced || (eq != std::string::npos && std::string (*e).compare (0, eq + 1, extra, 0, eq + 1) == 0);
        }
        if (! replaced)
            env.push_back (*e);
    }
    for (const auto& extra : extraEnvironment)
        env.push_back (const_cast<char*> (extra.c_str()));
    env.push_back (nullptr);

    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of other execs. The dup2 copy onto stdout does not carry
    // the flag, so only that copy survives into the dialog.
    if (::pipe2 (fds, O_CLOEXEC) != 0)
        return false;
    // Taken before the fork, so the child can compare it with getppid().
    const pid_t parent = ::getpid();
    const pid_t p = ::fork();
    if (p < 0)
    {
        ::close (fds[0]);
        ::close (fds[1]);
        return false;
    }
    if (p == 0)
    {
        ::setpgid (0, 0);
        // The dialog goes with this program, also when it is killed; the check after it catches a
        // parent that died before the request was made.
        ::prctl (PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit (127);
        // The signal mask, and any ignored dispositions, survive execve, so they are reset to the
        // defaults here.
        sigset_t none;
        sigemptyset (&none);
        ::sigprocmask (SIG_SETMASK, &none, nullptr);
        ::signal (SIGPIPE, SIG_DFL);
        ::signal (SIGTERM, SIG_DFL);
        ::dup2 (fds[1], STDOUT_FILENO);
        const int in = ::open ("/dev/null", O_RDONLY);
        if (in >= 0)
            ::dup2 (in, STDIN_FILENO);
        ::execve (args[0], args.data(), env.data());
        ::_exit (127);
    }
    ::setpgid (p, p);  // either side may come first
    ::close (fds[1]);
    pipeFd = fds[0];
    ::fcntl (pipeFd, F_SETFL, ::fcntl (pipeFd, F_GETFL) | O_NONBLOCK);
    child = p;
    ended = false;
    tooMuch = false;
    out.clear();
    return true;
}

// Waits up to waitMs for output, then reads until the pipe is drained. End of file closes the
// pipe, and later calls only sleep for waitMs before checking the exit. Output beyond maxOutput
// stops the child.
bool DialogProcess::poll (int waitMs)
{
    if (child <= 0 || ended)
        return false;
    if (pipeFd >= 0)
    {
        pollfd p { pipeFd, POLLIN, 0 };
        ::poll (&p, 1, waitMs);
        char buffer[4096];
        for (;;)
        {
            const ssize_t n = ::read (pipeFd, buffer, sizeof (buffer));
            if (n > 0)
            {
                out.append (buffer, static_cast<size_t> (n));
                if (out.size() > maxOutput)
                {
                    tooMuch = true;
                    stop();
                    return false;
                }
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0)
            {
                ::close (pipeFd);
                pipeFd = -1;
            }
            break;
        }
    }
    else if (waitMs > 0)
        ::poll (nullptr, 0, waitMs);
    reap (false);
    return ! ended;
}

void DialogProcess::reap (bool wait)
{
    if (child <= 0 || ended)
        return;
    int s = 0;
    pid_t r;
    do
        r = ::waitpid (child, &s, wait ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);
    // ECHILD means the child was reaped elsewhere. Status -1 then keeps exitedCleanly false.
    if (r == child || (r < 0 && errno == ECHILD))
    {
        status = r == child ? s : -1;
        ended = true;
    }
}

void DialogProcess::stop()
{
    if (child > 0 && ! ended)
    {
        ::kill (-child, SIGTERM);
        for (int i = 0; i < 20 && ! ended; ++i)
        {
            ::poll (nullptr, 0, 10);
            reap (false);
        }
        if (! ended)
        {
            ::kill (-child, SIGKILL);
            reap (true);
        }
    }
    if (pipeFd >= 0)
    {
        ::close (pipeFd);
        pipeFd = -1;
    }
}

bool DialogProcess::exitedCleanly() const
{
    // The ECHILD marker -1 is not taken as a clean exit.
    return ended && status != -1 && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
