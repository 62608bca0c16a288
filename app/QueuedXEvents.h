#pragma once
// X events that Xlib has already read off the socket (it does so whenever the program asks the
// server something: where the pointer is, whether a paint has been shown) wait in Xlib's queue,
// and JUCE's message loop looks only at the socket: a pointer move or a click then shows no
// effect until the next event arrives. This hands such events to JUCE's X handler at once.
//
// Xlib reads ahead only while the program talks to the server, so the check runs only for a short
// while after the window last did something (an X event handled, a repaint asked for, a mouse
// event). With it sleep JUCE's frame timers of the windows and the tooltip's pointer polling, so
// that an idle window wakes the processor for nothing.

#include <juce_gui_basics/juce_gui_basics.h>

class QueuedXEvents : private juce::Timer,
                      private juce::MouseListener
{
public:
    QueuedXEvents();
    ~QueuedXEvents() override;

    // The tooltip window polls the pointer only while the window is awake, and takes the clicks
    // that hide it from its parent's components rather than from the whole desktop (for which
    // JUCE polls the pointer all the time).
    void takeTooltips (juce::TooltipWindow& tips);

    // Hands over what waits in Xlib's queue; true when there was something.
    static bool dispatch();

    // Something happened in a window: checks and frames run again for a while.
    static void wake();

    bool isAwake() const { return isTimerRunning(); }

    static constexpr int checkMs = 15;     // a move shows within a frame or two
    static constexpr int quietMs = 1000;   // longer than a tooltip's delay and a tick of its timer

private:
    void timerCallback() override;
    void resume();
    void sleep();
    void watch();

    void mouseMove (const juce::MouseEvent&) override { wake(); }
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override { wake(); }
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override { wake(); }
    void mouseUp (const juce::MouseEvent&) override { wake(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    juce::uint32 lastActivity = 0;
    juce::Component::SafePointer<juce::TooltipWindow> tooltips;
    juce::Component::SafePointer<juce::Component> tooltipsParent;
};
