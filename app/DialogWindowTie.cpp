/*
 * Opens an Xlib connection of its own. It saves and deletes the main window's XdndAware property
 * on construction and writes the saved value back on destruction. Meanwhile it marks each window
 * carrying the dialog's _NET_WM_PID as transient for the main window. Each batch of requests runs
 * inside QuietErrors, which swaps in a handler that ignores errors and syncs before restoring the
 * previous one.
 */
#include "app/DialogWindowTie.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
// Windows come and go while we look: a window gone is no error here.
int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}

// Xlib's error handler is the process's: ours only around our own requests, all made on the
// message thread, as JUCE's are.
struct QuietErrors
{
    // The handler is installed in the initializer. The sync in the destructor makes errors from
    // requests in scope arrive while the ignoring handler is still installed.
    explicit QuietErrors (Display* d) : display (d), previous (XSetErrorHandler (ignoreError)) {}
    ~QuietErrors()
    {
        XSync (display, False);
        XSetErrorHandler (previous);
    }
    Display* display;
    XErrorHandler previous;
};

bool cardinalIs (Display* d, Window w, Atom property, unsigned long value)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Exactly one 32-bit CARDINAL is accepted. Xlib returns format-32 items as longs, hence the
    // unsigned long read. A missing property or the wrong type gives false.
    const bool is = XGetWindowProperty (d, w, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success
                 && data != nullptr && format == 32 && count == 1 && *reinterpret_cast<unsigned long*> (data) == value;
    if (data != nullptr)
        XFree (data);
    return is;
}

// The windows of the process, at most three levels below the root: a window manager puts each
// top-level window in a frame of its own.
void windowsOf (Display* d, Window parent, Atom pidAtom, pid_t pid, int depth, std::vector<Window>& found)
{
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    // Below a matching window nothing is searched. Depth 3 from the root covers its children,
    // grandchildren and great-grandchildren.
    if (XQueryTree (d, parent, &root, &up, &children, &count) == 0)
        return;
    for (unsigned int i = 0; i < count; ++i)
    {
        if (cardinalIs (d, children[i], pidAtom, static_cast<unsigned long> (pid)))
            found.push_back (children[i]);
        else if (depth > 1)
            windowsOf (d, children[i], pidAtom, pid, depth - 1, found);
    }
    if (children != nullptr)
        XFree (children);
}
} // namespace

DialogWindowTie::DialogWindowTie (unsigned long mainWindow, pid_t dialog) : main (mainWindow), pid (dialog)
{
    // With no main window no display is opened, so the destructor does nothing.
    if (main == 0)
        return;
    auto* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return;
    display = d;
    const QuietErrors quiet (d);
    const Atom aware = XInternAtom (d, "XdndAware", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Up to 16 atoms are read, and the value is saved only if it came back as format 32.
    if (XGetWindowProperty (d, main, aware, 0, 16, False, XA_ATOM, &type, &format, &count, &after, &data) == Success
        && data != nullptr && format == 32)
    {
        hadDropAware = true;
        const auto* atoms = reinterpret_cast<unsigned long*> (data);
        dropAware.assign (atoms, atoms + count);
    }
    if (data != nullptr)
        XFree (data);
    // Deleted whether or not it could be read, so drops are refused while this object lives.
    XDeleteProperty (d, main, aware);
    tieNewWindows();
}

DialogWindowTie::~DialogWindowTie()
{
    auto* d = static_cast<Display*> (display);
    if (d == nullptr)
        return;
    {
        const QuietErrors quiet (d);
        // Only a value that was read is written back, replacing whatever the property holds by
        // then.
        if (hadDropAware)
            XChangeProperty (d, main, XInternAtom (d, "XdndAware", False), XA_ATOM, 32, PropModeReplace,
                             reinterpret_cast<const unsigned char*> (dropAware.data()), static_cast<int> (dropAware.size()));
    }
    XCloseDisplay (d);
}

void DialogWindowTie::tieNewWindows()
{
    auto* d = static_cast<Display*> (display);
    // A pid of 0 means only drops are refused.
    if (d == nullptr || pid <= 0)
        return;
    const QuietErrors quiet (d);
    std::vector<Window> windows;
    windowsOf (d, DefaultRootWindow (d), XInternAtom (d, "_NET_WM_PID", False), pid, 3, windows);
    for (const Window w : windows)
        if (tied.insert (w).second)
            XSetTransientForHint (d, w, main);
    XFlush (d);
}
