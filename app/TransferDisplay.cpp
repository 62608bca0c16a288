/*
 * Turns the sender's soundset state, the main component's count of received program dumps and the
 * sender's drain time into a status line and a sentence under it, shown by show and painted by
 * paint. update picks the first matching case in order: a soundset dump in progress or just ended,
 * then an answer being counted after requestSent, then a queue longer than one second, then
 * clearing what has expired. It runs from the 100 ms timer while the display is visible or busy.
 * When the busy state changes, it tells the main component through transferBusyChanged.
 */
#include "app/TransferDisplay.h"

#include "app/MainContentComponent.h"
#include "app/Pause.h"
#include "controls/Images.h"

namespace
{
constexpr int64_t ms = 1000;
// The instrument sends a sound about every 0.43 s over a cable; this long without one, it has
// said all it will.
constexpr int64_t answerQuiet = 3000 * ms;
constexpr int64_t firstAnswerWait = 5000 * ms;
// A queue that needs longer than this on the cable is shown.
constexpr int64_t longQueue = 1000 * ms;
constexpr int shownForMs = 8000;

const juce::Colour accent (0xFFEFD531u);
const juce::Colour warning (0xFFF0643Cu);
const juce::Colour text (0xFFD9D6CCu);

// Pads to two digits, so count (3, 28) gives "03/28".
juce::String count (int n, int total)
{
    return juce::String (n).paddedLeft ('0', 2) + "/" + juce::String (total).paddedLeft ('0', 2);
}

// What reached the port or came in before the instrument went; the last of them may have been cut.
juce::String cutShort (int n, int total, const char* what)
{
    return "Cut short: the Kestrane went; " + juce::String (n) + " of " + juce::String (total) + " sounds " + what;
}
}

TransferDisplay::TransferDisplay (MainContentComponent& m) : main (m)
{
    setBounds (700, 712, 290, 44);
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

TransferDisplay::~TransferDisplay()
{
    stopTimer();
}

void TransferDisplay::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xFF141410u));
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (getWidth()), 22.0f, 3.0f);
    g.setColour (juce::Colour (0xFF3A3A28u));
    g.drawRoundedRectangle (0.5f, 0.5f, getWidth() - 1.0f, 21.0f, 3.0f, 1.0f);
    g.setColour (failure ? warning : accent);
    g.setFont (lcdFont());
    g.drawText (lcd, 8, 0, getWidth() - 16, 22, juce::Justification::centredLeft, true);
    g.setColour (text);
    g.setFont (lineFont());
    g.drawText (line, 0, 26, getWidth(), 16, juce::Justification::centredLeft, true);
}

juce::Font TransferDisplay::lcdFont()
{
    // The status line's font is smaller when uiScale is 2 or more.
    return juce::Font ("LCD", uiScale < 2 ? 15.0f : 12.0f, juce::Font::plain);
}

juce::Font TransferDisplay::lineFont()
{
    return juce::Font (12.0f);
}

void TransferDisplay::show (const juce::String& lcdText, const juce::String& lineText, int forMs, bool failed)
{
    // The expiry is reset even when the text is unchanged, so a repeated show with forMs 0 keeps
    // the text up until something else replaces it.
    shownUntil = forMs > 0 ? clockMicroseconds() + forMs * ms : 0;
    if (lcdText == lcd && lineText == line && failed == failure && isVisible())
        return;
    lcd = lcdText;
    line = lineText;
    failure = failed;
    // An empty status line and sentence hide the readout; this is how show ({}, {}, 0) clears it.
    setVisible (lcd.isNotEmpty() || line.isNotEmpty());
    repaint();
}

bool TransferDisplay::busy() const
{
    return answering || main.sender.soundset().waiting();
}

void TransferDisplay::refused (Refusal why)
{
    if (why == Refusal::noInstrument)
        show ("NO KESTRANE", "No Kestrane found: nothing was sent", shownForMs, true);
    else
        show (lcd, "Wait: a transfer is on its way", shownForMs, failure);
    // The timer must run so that the message expires after shownForMs, even when nothing else
    // keeps it running.
    startTimer (100);
}

void TransferDisplay::requestSent()
{
    answering = true;
    // Takes the counters as they stand now, so that only dumps taken after the request are
    // counted.
    answerBase = main.programDumpsTaken;
    damagedBase = main.programDumpsDamaged;
    answerLosses = main.instrumentLosses;
    answerCount = 0;
    answerLastAt = clockMicroseconds();
    update();
}

void TransferDisplay::closing()
{
    closingNow = true;
    update();
}

void TransferDisplay::update()
{
    const int64_t now = clockMicroseconds();
    const auto dump = main.sender.soundset();
    bool busyAfter = false;

    // A new soundset id means a new dump set, which is shown again even if the last one had ended.
    if (dump.id != soundsetSeen)
    {
        soundsetSeen = dump.id;
        soundsetEnded = false;
    }

    if (dump.id != 0 && ! soundsetEnded)
    {
        if (dump.active())
        {
            // Held while dumps wait; the last one's cable time needs no hold.
            busyAfter = dump.waiting();
            // Once all are handed over but the last is still on the cable, sent equals total: 28
            // of 28 shows "sound 28 of 28", not 29.
            const int next = juce::jmin (dump.sent + 1, dump.total);
            show ("DUMP " + count (dump.sent, dump.total),
                  closingNow ? "Closing when the dump set has been sent"
                             : "Sending sound " + juce::String (next) + " of " + juce::String (dump.total) + " to the Kestrane",
                  0);
        }
        else
        {
            // Marks the result as shown, so the next tick falls through to the other cases and the
            // result stays until it expires or something replaces it.
            soundsetEnded = true;
            if (dump.cutShort())
                show ("CUT " + count (dump.arrived(), dump.total), cutShort (dump.arrived(), dump.total, "sent"), 0, true);
            else
                show ("DUMP " + count (dump.sent, dump.total), "Dump set sent: " + juce::String (dump.total) + " sounds", shownForMs);
        }
    }
    else if (answering)
    {
        const int got = main.programDumpsTaken - answerBase;
        if (got != answerCount)
        {
            answerCount = got;
            answerLastAt = now;
        }
        // A dump that did not parse changed nothing: only the stored ones count.
        const int damaged = main.programDumpsDamaged - damagedBase;
        // For example, 28 dumps taken with 2 damaged gives 26 stored, shown as "RECV 26/28".
        const int stored = answerCount - damaged;
        // A change in the instrument-loss count since the request means the instrument went
        // mid-answer; this is checked before completeness so that a loss is never reported as a
        // full receipt.
        if (main.instrumentLosses != answerLosses)
        {
            answering = false;
            show ("CUT " + count (stored, answerSounds), cutShort (stored, answerSounds, "came"), 0, true);
        }
        else if (answerCount >= answerSounds && damaged == 0)
        {
            answering = false;
            show ("RECV " + count (stored, answerSounds), "All " + juce::String (answerSounds) + " sounds received", shownForMs);
        }
        else if (answerCount >= answerSounds)
        {
            answering = false;
            show ("RECV " + count (stored, answerSounds), juce::String (stored) + " of " + juce::String (answerSounds)
                      + " sounds received, " + juce::String (damaged) + " damaged", shownForMs, true);
        }
        else if (now - answerLastAt > (answerCount == 0 ? firstAnswerWait : answerQuiet))
        {
            answering = false;
            if (answerCount == 0)
                show ("NO ANSWER", "No answer from the Kestrane", shownForMs, true);
            else
                show ("RECV " + count (stored, answerSounds),
                      "Only " + juce::String (stored) + " of " + juce::String (answerSounds) + " sounds came"
                          + (damaged > 0 ? ", " + juce::String (damaged) + " damaged" : juce::String()), shownForMs, true);
        }
        else
        {
            busyAfter = true;
            show ("RECV " + count (answerCount, answerSounds),
                  "Receiving sound " + juce::String (answerCount + 1) + " of " + juce::String (answerSounds) + " from the Kestrane", 0);
        }
    }
    else if (const int64_t left = main.sender.drainedAt() - now; left > longQueue)
    {
        // left is in microseconds, so 2,500,000 shows as "2.5".
        const juce::String seconds (left / 1.0e6, 1);
        show ("SEND " + seconds, "Sending to the Kestrane: " + seconds + " s left", 0);
    }
    else if (lcd.startsWith ("SEND") || (shownUntil != 0 && now >= shownUntil))
    {
        show ({}, {}, 0);
    }

    if (busyAfter != busyNow)
    {
        busyNow = busyAfter;
        main.transferBusyChanged (busyNow);
    }

    // With nothing visible and nothing busy the timer stops, so refused and requestSent must start
    // it again, directly or through update.
    if (isVisible() || busyNow)
        startTimer (100);
    else
        stopTimer();
}
