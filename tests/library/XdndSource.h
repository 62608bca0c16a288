#pragma once
// A file manager's side of an X drag and drop (XDND version 3, as JUCE speaks it), over an X
// connection of its own: offers a text/uri-list at a point of a window, drops it there and
// answers the target's request for the data.
#include <string>

struct XdndDropResult
{
    bool targetAware = false;  // the window offers itself as a drop target
    bool accepted = false;     // its last status before the drop accepted it
    bool finished = false;     // it said it was done
};

// Blocks until the drop is done or 5 s have passed; run it off the message thread.
XdndDropResult dropUriList (unsigned long target, int rootX, int rootY, const std::string& uriList);
