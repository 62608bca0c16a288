// The application object and its real window on the (virtual) display.
#include <gtest/gtest.h>
#include "app/KE3Application.h"
#include "app/MainContentComponent.h"
#include "app/QueuedXEvents.h"
#include "library/SoundPanel.h"
#include "tests/support/FakeMidiPorts.h"
#include "tests/support/TestSupport.h"
#include <juce_events/native/juce_linux_EventLoopInternal.h>

TEST (Window, MainWindowHoldsTheMainComponentAtItsSize)
{
    ScopedFakeMidiPorts fake;
    ScopedVirtualClock clock;
    resetLinkState();

    {
        KE3Application::MainWindow window ("K-Editor");
        EXPECT_EQ (window.getName(), "K-Editor");
        EXPECT_TRUE (window.isOnDesktop());
        EXPECT_TRUE (window.isVisible());
        EXPECT_TRUE (window.isUsingNativeTitleBar());
        EXPECT_FALSE (window.isResizable());
        auto* content = dynamic_cast<MainContentComponent*> (window.getContentComponent());
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (content, mainComponent);
        EXPECT_EQ (content->getWidth(), 1024);
        EXPECT_EQ (content->getHeight(), 768);
        EXPECT_TRUE (content->isShowing());
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        ASSERT_NE (display, nullptr);
        EXPECT_LE (window.getScreenBounds().getCentre().getDistanceFrom (display->userArea.getCentre()), 1);
        pumpMessageLoop (400);  // a real timer tick or so
    }
    EXPECT_EQ (mainComponent, nullptr);
}

TEST (Window, ApplicationMakesTheWindowAndShutdownDeletesIt)
{
    ScopedFakeMidiPorts fake;
    ScopedVirtualClock clock;
    resetLinkState();

    KE3Application app;
    EXPECT_EQ (app.getApplicationName(), "K-Editor");
    EXPECT_EQ (app.getApplicationVersion(), "1.0.3");
    EXPECT_TRUE (app.moreThanOneInstanceAllowed());
    EXPECT_EQ (app.mainWindow, nullptr);

    app.initialise ("--ignored arguments");
    ASSERT_NE (app.mainWindow, nullptr);
    EXPECT_NE (dynamic_cast<MainContentComponent*> (app.mainWindow->getContentComponent()), nullptr);

    app.shutdown();
    EXPECT_EQ (app.mainWindow, nullptr);
    EXPECT_EQ (mainComponent, nullptr);
}

namespace
{
bool xdotool (const juce::String& args)
{
    return std::system (("xdotool " + args + " >/dev/null 2>&1").toRawUTF8()) == 0;
}

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// Pumps the message loop until `done` or `limitMs` have passed; the time it took.
template <typename Done>
double pumpUntil (Done done, double limitMs)
{
    const auto from = nowMs();
    while (! done() && nowMs() - from < limitMs)
        pumpMessageLoop (2);
    return nowMs() - from;
}
} // namespace

// Xlib reads whatever events have come whenever the program asks the X server something (where
// the pointer is, whether a paint is done): they wait in Xlib's queue, not on the socket that the
// message loop watches, until something else arrives on it. A pointer that moves onto the window
// just before such a question must still be seen at once.
TEST (Window, EventsThatXlibAlreadyReadAreHandledWithoutAnotherEvent)
{
    struct Spot : juce::Component
    {
        void mouseEnter (const juce::MouseEvent&) override { ++entered; }
        int entered = 0;
    };
    ScopedFakeMidiPorts fake;
    resetLinkState();
    if (! xdotool ("getmouselocation"))
        GTEST_SKIP() << "no xdotool";

    // The main component is what the program runs; the spot is a window beside it.
    auto main = std::make_unique<MainContentComponent>();
    Spot spot;
    spot.setBounds (1100, 100, 100, 100);
    spot.addToDesktop (0);
    spot.setVisible (true);
    ASSERT_TRUE (xdotool ("mousemove 1050 50"));
    pumpMessageLoop (300);

    int seenAt = -1;
    for (int attempt = 0; attempt < 5 && seenAt < 0; ++attempt)
    {
        const int before = spot.entered;
        ASSERT_TRUE (xdotool ("mousemove 1150 150"));
        juce::Thread::sleep (100);              // the events are on the socket by now
        juce::Desktop::getMousePosition();      // a question to the server reads them into Xlib's queue
        for (int t = 0; t < 50 && spot.entered == before; ++t)
            pumpMessageLoop (10);
        if (spot.entered > before)
            seenAt = attempt;
        ASSERT_TRUE (xdotool ("mousemove 1050 50"));
        pumpMessageLoop (200);
    }
    EXPECT_EQ (seenAt, 0) << "the pointer's arrival waited in Xlib's queue";
    spot.removeFromDesktop();
}

// An idle window sleeps: its frames, the check of Xlib's queue and the tooltip's polling stop a
// little after the last thing it did. A pointer that comes long after that is still seen at once,
// what it changes is painted at once, and an event that changes nothing wakes the check.
TEST (Window, APointerMoveAfterTheQuietTimeShowsAtOnce)
{
    struct Spot : juce::Component
    {
        void mouseEnter (const juce::MouseEvent&) override { ++entered; repaint(); }
        void paint (juce::Graphics& g) override { ++painted; g.fillAll (juce::Colours::darkgrey); }
        int entered = 0;
        int painted = 0;
    };
    if (! xdotool ("getmouselocation"))
        GTEST_SKIP() << "no xdotool";

    QueuedXEvents watch;
    Spot spot;
    spot.setBounds (1100, 100, 100, 100);
    spot.addToDesktop (0);
    spot.setVisible (true);
    ASSERT_TRUE (xdotool ("mousemove 1050 50"));
    pumpUntil ([&] { return ! watch.isAwake(); }, 10 * QueuedXEvents::quietMs);
    ASSERT_FALSE (watch.isAwake()) << "the window never went to sleep";
    ASSERT_GT (spot.painted, 0);
    pumpMessageLoop (2 * QueuedXEvents::quietMs);
    ASSERT_FALSE (watch.isAwake()) << "the quiet window woke by itself";

    const int paintedBefore = spot.painted;
    ASSERT_TRUE (xdotool ("mousemove 1150 150"));
    const auto tookMs = pumpUntil ([&] { return spot.painted > paintedBefore; }, 2000);
    EXPECT_EQ (spot.entered, 1);
    EXPECT_GT (spot.painted, paintedBefore) << "the repaint that the pointer asked for never came";
    EXPECT_LT (tookMs, 100) << "the pointer's effect waited for the window to wake";
    EXPECT_TRUE (watch.isAwake());

    // An event that changes nothing on screen wakes the check too: handling it may read ahead.
    pumpUntil ([&] { return ! watch.isAwake(); }, 10 * QueuedXEvents::quietMs);
    ASSERT_FALSE (watch.isAwake());
    ASSERT_TRUE (xdotool ("mousemove 1050 50"));
    EXPECT_LT (pumpUntil ([&] { return watch.isAwake(); }, 2000), 100) << "the pointer's leaving did not wake the check";
    spot.removeFromDesktop();
}

// The check watches the X connection through a copy of its descriptor, which a program that the
// editor starts (a file dialog) must not inherit: it would hold the connection open.
// JUCE's loop calls its ready descriptors' handlers from a list that a modal loop entered from one
// of them (a click that opens a dialog) clears and regrows: a descriptor of our own beside the
// message queue and the X connection let that list be freed under the next handler, and the
// program died when a click opened JUCE's own file chooser.
TEST (Window, TheWatchAddsNoDescriptorToJucesLoop)
{
    juce::Component window;
    window.setBounds (100, 100, 50, 50);
    window.addToDesktop (0);
    window.setVisible (true);
    pumpMessageLoop (200);
    const auto before = juce::LinuxEventLoopInternal::getRegisteredFds();
    {
        QueuedXEvents watch;
        pumpMessageLoop (200);
        window.repaint();
        pumpMessageLoop (200);
        EXPECT_EQ (juce::LinuxEventLoopInternal::getRegisteredFds(), before);
    }
    window.removeFromDesktop();
}

// The tooltip polls the pointer only while the window is awake: after a quiet time it still shows
// on a hover and goes when the pointer leaves the window.
TEST (Window, ATooltipShowsOnAHoverAfterTheQuietTime)
{
    ScopedFakeMidiPorts fake;
    resetLinkState();
    if (! xdotool ("getmouselocation"))
        GTEST_SKIP() << "no xdotool";

    KE3Application::MainWindow window ("K-Editor");
    auto* main = dynamic_cast<MainContentComponent*> (window.getContentComponent());
    ASSERT_NE (main, nullptr);
    ASSERT_NE (main->tooltipWindow, nullptr);
    ASSERT_TRUE (xdotool ("mousemove 5 5"));
    pumpMessageLoop (3 * QueuedXEvents::quietMs);
    ASSERT_FALSE (main->tooltipWindow->isVisible());

    const auto list = main->soundPanel->libraryList.getScreenBounds().getCentre();
    ASSERT_TRUE (xdotool ("mousemove " + juce::String (list.x) + " " + juce::String (list.y)));
    const auto shownAfter = pumpUntil ([&] { return main->tooltipWindow->isVisible(); }, 3000);
    EXPECT_TRUE (main->tooltipWindow->isVisible()) << "no tooltip on a hover after the quiet time";
    EXPECT_GE (shownAfter, 600);   // the tooltip's own delay, 700 ms
    EXPECT_LT (shownAfter, 1200);

    ASSERT_TRUE (xdotool ("mousemove 5 5"));
    pumpUntil ([&] { return ! main->tooltipWindow->isVisible(); }, 1000);
    EXPECT_FALSE (main->tooltipWindow->isVisible()) << "the tooltip stayed after the pointer left";
}
