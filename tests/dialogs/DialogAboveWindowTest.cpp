// The desktop's dialog stays above the program's window under a window manager (openbox): a
// click on the part of the main window that the dialog leaves free does not raise the main window
// over it, and a file manager is not offered the main window as a drop target while it is open.
// The real zenity, opened by a small program; a screenshot of the display after the click is
// kept beside the test as dialog-above-window.png.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
pid_t spawn (std::vector<const char*> argv)
{
    argv.push_back (nullptr);
    pid_t pid = -1;
    return ::posix_spawnp (&pid, argv[0], nullptr, nullptr, const_cast<char* const*> (argv.data()), environ) == 0 ? pid : -1;
}

int ignoreError (Display*, XErrorEvent*) { return 0; }

struct X
{
    Display* d = XOpenDisplay (nullptr);
    X() { XSetErrorHandler (ignoreError); }
    ~X() { if (d != nullptr) XCloseDisplay (d); }

    Atom atom (const char* name) const { return XInternAtom (d, name, False); }

    std::vector<unsigned long> property (Window w, const char* name, Atom type) const
    {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> values;
        if (XGetWindowProperty (d, w, atom (name), 0, 4096, False, type, &actual, &format, &count, &after, &data) == Success
            && data != nullptr && format == 32)
            values.assign (reinterpret_cast<unsigned long*> (data), reinterpret_cast<unsigned long*> (data) + count);
        if (data != nullptr)
            XFree (data);
        return values;
    }

    // The window manager's clients, bottom to top.
    std::vector<unsigned long> stacking() const { return property (DefaultRootWindow (d), "_NET_CLIENT_LIST_STACKING", XA_WINDOW); }

    // The window of the process that the window manager shows, or 0.
    Window clientOf (pid_t pid) const
    {
        for (const auto w : stacking())
            if (property (w, "_NET_WM_PID", XA_CARDINAL) == std::vector<unsigned long> { static_cast<unsigned long> (pid) })
                return w;
        return 0;
    }

    // Where the window's frame stands on the screen.
    XRectangle frameOf (Window w) const
    {
        Window root = 0, parent = w, up = 0, *children = nullptr;
        unsigned int count = 0;
        // The frame is the window's ancestor just below the root.
        for (Window at = w; XQueryTree (d, at, &root, &up, &children, &count) != 0; at = up)
        {
            if (children != nullptr)
                XFree (children);
            if (up == root || up == 0)
                break;
            parent = up;
        }
        XWindowAttributes a {};
        XGetWindowAttributes (d, parent, &a);
        return { static_cast<short> (a.x), static_cast<short> (a.y), static_cast<unsigned short> (a.width), static_cast<unsigned short> (a.height) };
    }
};

std::string procFile (pid_t pid, const char* name)
{
    std::ifstream in ("/proc/" + std::to_string (pid) + "/" + name);
    return std::string ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
}

pid_t childNamed (pid_t parent, const char* comm)
{
    const std::string children = procFile (parent, ("task/" + std::to_string (parent) + "/children").c_str());
    for (size_t at = 0; at < children.size();)
    {
        const pid_t pid = std::atoi (children.c_str() + at);
        if (pid > 0 && procFile (pid, "comm") == std::string (comm) + "\n")
            return pid;
        at = children.find (' ', at);
        at = at == std::string::npos ? at : at + 1;
    }
    return -1;
}

bool waitFor (const std::function<bool()>& done, int ms = 15000)
{
    for (int waited = 0; waited < ms; waited += 50)
    {
        if (done())
            return true;
        ::usleep (50000);
    }
    return done();
}
} // namespace

TEST (DialogAboveWindow, UnderAWindowManager)
{
    X x;
    ASSERT_NE (x.d, nullptr);
    const pid_t wm = spawn ({ "openbox", "--sm-disable" });
    ASSERT_GT (wm, 0) << "openbox is not installed";
    ASSERT_TRUE (waitFor ([&] { return ! x.property (DefaultRootWindow (x.d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty(); }));

    const pid_t child = spawn ({ DIALOG_CHILD, "wait" });
    ASSERT_GT (child, 0);
    pid_t zenity = -1;
    Window main = 0, dialog = 0;
    EXPECT_TRUE (waitFor ([&] {
        zenity = childNamed (child, "zenity");
        main = x.clientOf (child);
        dialog = zenity > 0 ? x.clientOf (zenity) : 0;
        return main != 0 && dialog != 0;
    })) << "no dialog over the window";

    if (main != 0 && dialog != 0)
    {
        Window parent = 0;
        EXPECT_TRUE (waitFor ([&] { return XGetTransientForHint (x.d, dialog, &parent) != 0 && parent == main; }, 3000))
            << "the dialog is no transient of the main window";
        EXPECT_TRUE (x.property (main, "XdndAware", XA_ATOM).empty()) << "the main window takes drops while the dialog is open";

        // A click on the main window beside the dialog: at a corner the dialog leaves free.
        const auto m = x.frameOf (main), dlg = x.frameOf (dialog);
        const auto covered = [&] (int px, int py) { return px >= dlg.x && px < dlg.x + dlg.width && py >= dlg.y && py < dlg.y + dlg.height; };
        int clickX = -1, clickY = -1;
        for (const int cx : { m.x + 8, m.x + m.width - 8 })
            for (const int cy : { m.y + 30, m.y + m.height - 8 })
                if (clickX < 0 && ! covered (cx, cy))
                {
                    clickX = cx;
                    clickY = cy;
                }
        ASSERT_GE (clickX, 0) << "the dialog covers the whole window";
        const std::string at[] = { std::to_string (clickX), std::to_string (clickY) };
        const pid_t click = spawn ({ "xdotool", "mousemove", "--sync", at[0].c_str(), at[1].c_str(), "click", "1" });
        int status = 0;
        ::waitpid (click, &status, 0);
        ::usleep (500000);
        const pid_t shot = spawn ({ "import", "-window", "root", "dialog-above-window.png" });
        ::waitpid (shot, &status, 0);
        const auto order = x.stacking();
        const auto mainAt = std::find (order.begin(), order.end(), main), dialogAt = std::find (order.begin(), order.end(), dialog);
        EXPECT_TRUE (mainAt < dialogAt) << "the click raised the main window over the dialog";

        // The dialog cancelled: the window takes drops again.
        ::kill (zenity, SIGTERM);
        EXPECT_TRUE (waitFor ([&] { return ! x.property (main, "XdndAware", XA_ATOM).empty(); }, 1800))
            << "the main window takes no drops after the dialog";
    }

    int status = 0;
    if (zenity > 0)
        ::kill (zenity, SIGKILL);
    ::kill (child, SIGTERM);
    ::waitpid (child, &status, 0);
    ::kill (wm, SIGTERM);
    ::waitpid (wm, &status, 0);
}
