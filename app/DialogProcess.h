#pragma once
// A desktop dialog program run as a child of this one: its answer is what it prints, and only a
// clean exit makes it an answer. JUCE's ChildProcess cannot tell a child killed by a signal from
// one that exited with 0, and reads the output only after the child ended.
#include <string>
#include <sys/types.h>
#include <vector>

class DialogProcess
{
public:
    // More output than any path: the dialog is taken as broken.
    static constexpr size_t maxOutput = 64 * 1024;

    DialogProcess() = default;
    // Ends the dialog (its whole process group) if it still runs.
    ~DialogProcess();

    // Runs argv[0] (a path) with argv, its standard output read by this object, its standard input
    // empty, the environment this process's plus `extraEnvironment` ("NAME=value" entries). The
    // child has a process group of its own and is killed when this program dies, however it dies.
    bool start (const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment = {});

    // Takes what the child printed so far and notes its end; false once it has ended (or was
    // ended because it printed too much). Waits at most `waitMs` for something to happen.
    bool poll (int waitMs = 0);

    // Kills the dialog's process group and reaps it.
    void stop();

    pid_t pid() const { return child; }
    const std::string& output() const { return out; }
    bool printedTooMuch() const { return tooMuch; }
    // Exited by itself with status 0.
    bool exitedCleanly() const;

private:
    void reap (bool wait);

    pid_t child = -1;
    int pipeFd = -1;
    int status = 0;
    bool ended = false;
    bool tooMuch = false;
    std::string out;
};
