/*
 * Drags a text/uri-list onto another client's window over XDND: it checks the window's XdndAware
 * property, claims XdndSelection with a hidden 1x1 window, and sends Enter and then Position. One
 * event loop then answers the first Status with Drop or Leave, serves text/uri-list
 * SelectionRequests from the given string, and stops on Finished, on a refusal or after five
 * seconds. The display connection and the source window exist only within the call.
 */
#include "tests/library/XdndSource.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <poll.h>

namespace
{
// Installed as the error handler so that X errors, such as those from a target window that has
// gone away, are ignored instead of ending the process through Xlib's default handler.
int ignoreError (Display*, XErrorEvent*) { return 0; }

void sendTo (Display* d, Window target, Window source, Atom type, long l1, long l2, long l3, long l4)
{
    XEvent e {};
    e.xclient.type = ClientMessage;
    e.xclient.display = d;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    // XDND carries the sender's window in the first data word of each message, and the other four
    // words hold each message's own fields.
    e.xclient.data.l[0] = static_cast<long> (source);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    // With an empty event mask, X delivers the event to the client that created the target window.
    XSendEvent (d, target, False, NoEventMask, &e);
    XFlush (d);
}
} // namespace

XdndDropResult dropUriList (unsigned long target, int rootX, int rootY, const std::string& uriList)
{
    XdndDropResult result;
    Display* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return result;
    XSetErrorHandler (ignoreError);
    const auto atom = [d] (const char* name) { return XInternAtom (d, name, False); };
    const Atom aware = atom ("XdndAware"), enter = atom ("XdndEnter"), position = atom ("XdndPosition"),
               status = atom ("XdndStatus"), drop = atom ("XdndDrop"), finished = atom ("XdndFinished"),
               leave = atom ("XdndLeave"), selection = atom ("XdndSelection"), uris = atom ("text/uri-list"),
               copy = atom ("XdndActionCopy");

    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The window counts as a target when the property exists as an ATOM with one item; the version
    // it holds is not compared.
    result.targetAware = XGetWindowProperty (d, target, aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after, &data) == Success
                      && count == 1;
    if (data != nullptr)
        XFree (data);
    if (! result.targetAware)
    {
        XCloseDisplay (d);
        return result;  // a file manager offers no drop to such a window
    }

    const Window source = XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner (d, selection, source, CurrentTime);
    // 3L << 24 puts version 3 in the high byte, with bit 0 clear, so the single offered type is
    // the one in the third word.
    sendTo (d, target, source, enter, 3L << 24, static_cast<long> (uris), 0, 0);
    // Root coordinates are packed with x in the high 16 bits and y in the low 16, so x 100, y 50
    // gives 0x00640032.
    sendTo (d, target, source, position, 0, (static_cast<long> (rootX) << 16) | rootY, CurrentTime, static_cast<long> (copy));

    bool dropped = false;
    const auto start = std::chrono::steady_clock::now();
    while (! result.finished && std::chrono::steady_clock::now() - start < std::chrono::seconds (5))
    {
        if (XPending (d) == 0)
        {
            // Waits up to 20 ms for input rather than spinning, because a blocking XNextEvent
            // could run past the deadline.
            pollfd p { ConnectionNumber (d), POLLIN, 0 };
            ::poll (&p, 1, 20);
            continue;
        }
        XEvent e;
        XNextEvent (d, &e);
        if (e.type == ClientMessage && e.xclient.message_type == status)
        {
            // Bit 0 of the second word is the accept flag; later Status messages still update it,
            // but only the first one sends Drop or Leave.
            result.accepted = (e.xclient.data.l[1] & 1) != 0;
            if (! dropped)
            {
                dropped = true;
                if (result.accepted)
                    sendTo (d, target, source, drop, 0, CurrentTime, 0, 0);
                else
                    sendTo (d, target, source, leave, 0, 0, 0, 0);
                // After Leave no Finished comes, so staying in the loop would only run out the
                // five seconds.
                if (! result.accepted)
                    break;
            }
        }
        else if (e.type == ClientMessage && e.xclient.message_type == finished)
            result.finished = true;
        else if (e.type == SelectionRequest)
        {
            const auto& r = e.xselectionrequest;
            XEvent reply {};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = r.requestor;
            reply.xselection.selection = r.selection;
            reply.xselection.target = r.target;
            reply.xselection.time = r.time;
            // A None property tells the requestor the conversion failed, which is the reply to any
            // target except text/uri-list.
            reply.xselection.property = None;
            if (r.target == uris)
            {
                // Format 8, with the length in bytes; no terminator is written.
                XChangeProperty (d, r.requestor, r.property, uris, 8, PropModeReplace,
                                 reinterpret_cast<const unsigned char*> (uriList.data()), static_cast<int> (uriList.size()));
                reply.xselection.property = r.property;
            }
            XSendEvent (d, r.requestor, False, NoEventMask, &reply);
            XFlush (d);
        }
    }
    XDestroyWindow (d, source);
    XCloseDisplay (d);
    return result;
}
