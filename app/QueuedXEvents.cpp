// The one file that sees JUCE's X11 internals.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "app/QueuedXEvents.h"

#include <cstring>
#include <juce_gui_basics/juce_gui_basics.h>
#if JUCE_LINUX
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

#if JUCE_LINUX && JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5
 #define KE_FRAME_TIMERS 1
// JUCE 7.0.5 paints a window from a timer of the window's own at the display's rate, whether or not
// anything waits to be painted; the timer is a private member, known here by its class's vtable.
extern "C" const void* const _ZTVN4juce18LinuxComponentPeer18LinuxVBlankManagerE[];
#else
 #define KE_FRAME_TIMERS 0
#endif

namespace
{
juce::Array<QueuedXEvents*> instances;  // message thread, or a thread that holds its lock
int frameMs = 10;                       // JUCE's own rate where the display names none
#if JUCE_LINUX
juce::X11Symbols::XNextEvent nextEventOfXlib = nullptr;  // Xlib's own, while ours stands in for it
#endif

#if KE_FRAME_TIMERS
// The window's frame timer: found once by its vtable among the first bytes of a peer, at the same
// place in every peer after that.
juce::Timer* frameTimerOf (juce::ComponentPeer& peer)
{
    static const void* const vtable = &_ZTVN4juce18LinuxComponentPeer18LinuxVBlankManagerE[2];
    static size_t offset = 0;
    const auto* bytes = reinterpret_cast<const char*> (&peer);
    const auto holdsVtable = [bytes] (size_t at)
    {
        const void* word = nullptr;
        std::memcpy (&word, bytes + at, sizeof (word));
        return word == vtable;
    };
    if (offset == 0)
        for (size_t at = sizeof (juce::ComponentPeer); at < 1024 && offset == 0; at += alignof (void*))
            if (holdsVtable (at))
                offset = at;
    if (offset == 0 || ! holdsVtable (offset))
        return nullptr;
    return reinterpret_cast<juce::Timer*> (const_cast<char*> (bytes) + offset);
}
#else
juce::Timer* frameTimerOf (juce::ComponentPeer&) { return nullptr; }
#endif

// The tooltip's pointer polling: its timer is a private base.
juce::Timer& pollingOf (juce::TooltipWindow& tips)
{
    return (juce::Timer&) tips;
}
constexpr int tooltipPollMs = 123;  // JUCE's own

// Sits on a window's top component to learn of every repaint that reaches the window; the window
// paints itself as before (a top component's cached image is never asked to paint).
struct RepaintWatch : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { QueuedXEvents::wake(); return true; }
    bool invalidate (const juce::Rectangle<int>&) override { QueuedXEvents::wake(); return true; }
    void releaseResources() override {}
};

bool paintsPending()
{
   #if JUCE_LINUX
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return false;
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (windowSystem->getNumPaintsPendingForWindow ((::Window) juce::ComponentPeer::getPeer (i)->getNativeHandle()) > 0)
            return true;
   #endif
    return false;
}
} // namespace

QueuedXEvents::QueuedXEvents()
{
    instances.add (this);
    resume();
}

QueuedXEvents::~QueuedXEvents()
{
    stopTimer();
    instances.removeFirstMatchingValue (this);
    if (tooltipsParent != nullptr)
        tooltipsParent->removeMouseListener (this);
   #if JUCE_LINUX
    if (instances.isEmpty() && nextEventOfXlib != nullptr)
    {
        juce::X11Symbols::getInstance()->xNextEvent = nextEventOfXlib;
        nextEventOfXlib = nullptr;
    }
   #endif
}

void QueuedXEvents::takeTooltips (juce::TooltipWindow& tips)
{
    if (! juce::Desktop::getInstance().getMainMouseSource().canHover())
        return;
    juce::Desktop::getInstance().removeGlobalMouseListener (&tips);
    if (auto* parent = tips.getParentComponent())
    {
        parent->addMouseListener (this, true);
        tooltipsParent = parent;
    }
    tooltips = &tips;
    if (! isAwake())
        pollingOf (tips).stopTimer();
}

bool QueuedXEvents::dispatch()
{
   #if JUCE_LINUX
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return false;
    auto* display = windowSystem->getDisplay();
    auto* x = juce::X11Symbols::getInstance();
    int queued = 0;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        queued = x->xEventsQueued (display, QueuedAlready);
    }
    if (queued <= 0)
        return false;
    // The handler that the loop calls when the socket is readable takes every queued event.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x->xConnectionNumber (display));
    return true;
   #else
    return false;
   #endif
}

void QueuedXEvents::wake()
{
    for (auto* q : instances)
        q->resume();
}

void QueuedXEvents::resume()
{
    lastActivity = juce::Time::getMillisecondCounter();
    if (isTimerRunning())
        return;
    startTimer (checkMs);
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* frames = frameTimerOf (*juce::ComponentPeer::getPeer (i)))
            if (! frames->isTimerRunning())
                frames->startTimer (frameMs);
    if (tooltips != nullptr && ! pollingOf (*tooltips).isTimerRunning())
        pollingOf (*tooltips).startTimer (tooltipPollMs);
}

void QueuedXEvents::sleep()
{
    stopTimer();
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
    {
        auto& peer = *juce::ComponentPeer::getPeer (i);
        // A window whose repaints are not watched keeps painting on its own.
        if (dynamic_cast<RepaintWatch*> (peer.getComponent().getCachedComponentImage()) == nullptr)
            continue;
        if (auto* frames = frameTimerOf (peer))
        {
            if (frames->isTimerRunning())
                frameMs = frames->getTimerInterval();
            frames->stopTimer();
        }
    }
    if (tooltips != nullptr)
        pollingOf (*tooltips).stopTimer();
}

// What the program did since the last look: the X connection's events and new windows.
void QueuedXEvents::watch()
{
   #if JUCE_LINUX
    // Every event JUCE takes from the connection passes here. A second descriptor of the
    // connection in JUCE's loop would do too, but that loop runs its ready callbacks from a list
    // that a modal loop entered from one of them (a click that opens a dialog) clears and regrows,
    // and with three descriptors it could be freed under the callback that follows.
    if (nextEventOfXlib == nullptr && juce::XWindowSystem::getInstanceWithoutCreating() != nullptr)
    {
        auto& symbols = *juce::X11Symbols::getInstance();
        nextEventOfXlib = symbols.xNextEvent;
        symbols.xNextEvent = [] (::Display* display, XEvent* event)
        {
            const int result = nextEventOfXlib (display, event);
            if (juce::MessageManager::existsAndIsCurrentThread())
                wake();
            return result;
        };
    }
   #endif
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
    {
        auto& top = juce::ComponentPeer::getPeer (i)->getComponent();
        if (top.getCachedComponentImage() == nullptr)
            top.setCachedComponentImage (new RepaintWatch());
    }
}

void QueuedXEvents::timerCallback()
{
    dispatch();
    watch();
    if (juce::Time::getMillisecondCounter() - lastActivity >= (juce::uint32) quietMs && ! paintsPending())
        sleep();
}

void QueuedXEvents::mouseEnter (const juce::MouseEvent& e)
{
    wake();
    if (tooltips != nullptr)
        static_cast<juce::MouseListener&> (*tooltips).mouseEnter (e);
}

void QueuedXEvents::mouseDown (const juce::MouseEvent& e)
{
    wake();
    if (tooltips != nullptr)
        static_cast<juce::MouseListener&> (*tooltips).mouseDown (e);
}

void QueuedXEvents::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    wake();
    if (tooltips != nullptr)
        static_cast<juce::MouseListener&> (*tooltips).mouseWheelMove (e, wheel);
}
