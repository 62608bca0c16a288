#pragma once
// Ties another program's dialog windows to the main window while that dialog is open: each
// window of the dialog's process becomes a transient of the main window (a window manager keeps
// it above the main window, a click on the main window does not hide it), and the main window
// stops offering itself as a drop target, so a file manager's drop is refused at its source
// rather than taken and lost. Works on X11 through a connection of its own; elsewhere it does
// nothing.
#include <sys/types.h>
#include <set>
#include <vector>

class DialogWindowTie
{
public:
    // A `dialog` of 0: one of this program's own, whose windows JUCE keeps above; only drops are refused.
    DialogWindowTie (unsigned long mainWindow, pid_t dialog);
    ~DialogWindowTie();

    // Ties the dialog's windows that have appeared since; call it while the dialog runs.
    void tieNewWindows();

private:
    void* display = nullptr;
    unsigned long main = 0;
    pid_t pid = 0;
    std::set<unsigned long> tied;
    bool hadDropAware = false;
    std::vector<unsigned long> dropAware;  // the main window's XdndAware property, put back afterwards
};
