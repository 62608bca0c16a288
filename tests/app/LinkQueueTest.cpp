// What waits in the queue leaves as the editor holds it when it leaves: an edit-buffer dump carries
// the instrument's own knob turned while it waited, and the instrument's turns that its dump would
// undo on the cable are sent back after it; a CC past the bound never stands ahead of a dump that
// would overwrite it; a probe names the output its device has when it leaves. The readout fits its
// sentences and lies under the Global dialog's dimming. The manual clock runs the wire's time.
#include <algorithm>
#include "tests/app/LinkFixture.h"
#include "app/TransferDisplay.h"
#include "controls/Images.h"
#include "controls/zbutton.h"
#include "editor/FxPanel.h"
#include "editor/GlobalDialog.h"
#include "library/SoundPanel.h"

namespace
{
constexpr int64_t ms = 1000;
constexpr int64_t microsecondsPerByte = 320;  // 31,250 baud, 10 bits a byte
constexpr int knob = 70;

bool isEditBuffer (const MidiBytes& m) { return m.size() == soundDumpLength && m[5] == 127; }

struct Setting
{
    int64_t at;  // when the instrument's edit buffer takes it
    int value;
};
}

class LinkQueue : public ManualClockLinkFixture
{
protected:
    // The instrument's edit buffer at the end: its own turns, and each message of the editor's
    // taking effect once its last byte has arrived over the cable.
    int instrumentEndsWith (int cc, std::vector<Setting> settings) const
    {
        const auto s = ports.sentTo (out());
        const auto t = ports.sentTimes (out());
        for (size_t k = 0; k < s.size(); ++k)
        {
            const int64_t arrives = t[k] + static_cast<int64_t> (s[k].size()) * microsecondsPerByte;
            if (isEditBuffer (s[k]))
                settings.push_back ({ arrives, ccInDump (s[k], cc) });
            else if (s[k].size() == 3 && (s[k][0] & 0xF0) == 0xB0 && s[k][1] == cc)
                settings.push_back ({ arrives, s[k][2] });
        }
        std::stable_sort (settings.begin(), settings.end(), [] (const Setting& a, const Setting& b) { return a.at < b.at; });
        return settings.empty() ? -1 : settings.back().value;
    }

    // A knob on a page: the current sound takes the value, the instrument gets the CC.
    void turnEditorKnob (int cc, int value)
    {
        {
            const juce::ScopedLock sl (userSoundsLock);
            const int i = user().findCurrent();
            ASSERT_GE (i, 0);
            setCc (&user()[i], cc, value, true);
        }
        const uint8_t m[3] = { 0xB0, static_cast<uint8_t> (cc), static_cast<uint8_t> (value) };
        sendMidi (m, 3);
    }

    void restart()
    {
        main.reset();
        kestrane.reset();
        resetLinkState();
        ports.clearSent();
        nextTickAt = 0;
    }
};

//==============================================================================
// The instrument sends Program Change 9 and then turns CC 70 from 10 to 110 at the wire's pace (a
// CC every 0.96 ms), starting some time after it: before the tick that takes the change, across
// it, while the edit-buffer dump is on the cable, after it; alone and 1.5 s into "Dump User Banks
// only", where the dump waits seconds for the cable. The instrument ends with its last value and
// the editor shows it.
TEST_F (LinkQueue, TheInstrumentEndsWithItsOwnLastKnobValue)
{
    struct Case { const char* what; int64_t startAfter; bool duringDumpSet; };
    const Case cases[] = {
        { "50 ms after", 50 * ms, false },
        { "across the tick", 250 * ms, false },
        { "while its dump is on the cable", 400 * ms, false },
        { "1 s after", 1000 * ms, false },
        { "50 ms after, during a dump set", 50 * ms, true },
        { "across the tick, during a dump set", 250 * ms, true },
        { "1 s after, during a dump set", 1000 * ms, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        startConnected();
        runClock (1000 * ms, false);
        {
            SoundRecord r = user()[9];
            setCc (&r, knob, 110, true);
            MidiBytes d (soundDumpLength);
            encodeSoundDump (&r, d.data(), 127);
            ASSERT_EQ (ccInDump (d, knob), 110) << "the dump does not carry CC " << knob;
        }
        DumpAnswer dialogs;
        dialogs.answer = FileDialogs::dumpUserBanks;
        if (c.duringDumpSet)
        {
            main->dumpSoundset();
            runClock (1500 * ms);
        }

        // The change comes right after a tick: the next one takes it 300 ms later.
        main->timerCallback();
        nextTickAt = ScopedVirtualClock::now() + 300 * ms;
        kestrane->sendProgramChange (0, 9);
        settle();
        runClock (c.startAfter);
        std::vector<Setting> own;
        for (int v = 10; v <= 110; ++v)
        {
            kestrane->sendCc (0, knob, v);
            settle();
            own.push_back ({ ScopedVirtualClock::now() - 3 * microsecondsPerByte, v });
            runClock (3 * microsecondsPerByte);
        }
        runClock (15000 * ms);

        EXPECT_EQ (ccOf (user()[9], knob), 110);
        EXPECT_EQ (instrumentEndsWith (knob, own), 110);
        restart();
    }
}

//==============================================================================
// Past the bound: a CC 70 waits behind a dump set, the queue fills, a sound is selected (its dump
// is the last message that fits) and the knob goes to 99. The value must not take the old one's
// place ahead of the dump, which would overwrite it.
TEST_F (LinkQueue, PastTheBoundACcNeverStandsAheadOfANewerDump)
{
    startConnected();
    runClock (1000 * ms, false);
    DumpAnswer dialogs;
    main->dumpSoundset();
    settle();
    turnEditorKnob (knob, 90);
    for (int n = 0; main->sender.waiting() < Sender::maxWaiting - 1; ++n)
    {
        const uint8_t cc[3] = { 0xB0, static_cast<uint8_t> (20 + n % 40), static_cast<uint8_t> (n & 0x7F) };
        sendMidi (cc, 3);
    }
    main->soundPanel->userList.selectRow (4);
    ASSERT_EQ (main->sender.waiting(), Sender::maxWaiting);
    turnEditorKnob (knob, 99);
    EXPECT_LE (main->sender.waiting(), Sender::maxWaiting);

    ScopedVirtualClock::setMode (ScopedVirtualClock::instant);
    ASSERT_TRUE (kestrane->waitUntilIdle (60000));
    EXPECT_EQ (ccOf (user()[4], knob), 99);
    EXPECT_EQ (instrumentEndsWith (knob, {}), 99);
}

//==============================================================================
// During "Dump with Presets" a device appears behind the instrument's output, then the one before
// it leaves: the outputs are renumbered while the instrument's probes wait behind the dumps.
// Nothing but probes reaches the newcomer, every dump arrives whole, the instrument stays chosen.
TEST_F (LinkQueue, ProbesNameTheOutputTheirDeviceHasWhenTheyLeave)
{
    startConnected (2, 2, 1, 1);
    runClock (1000 * ms, false);
    const int instrument = ports.outputIdAt (1);
    DumpAnswer dialogs;
    main->dumpSoundset();
    runClock (1500 * ms);

    const int newcomer = ports.addOutput();
    runClock (600 * ms);
    ports.removeOutput (ports.outputIdAt (0));
    runClock (600 * ms);
    ASSERT_EQ (ports.outputIdAt (0), instrument);
    ASSERT_EQ (ports.outputIdAt (1), newcomer);
    runClock (15000 * ms);

    EXPECT_EQ (main->chosenOutput.load(), 0);
    for (const auto& m : ports.sentTo (newcomer))
        EXPECT_TRUE (m.size() == 6 && m[4] == 0x7A) << m.size() << " bytes meant for the instrument";
    std::vector<MidiBytes> dumps;
    for (const auto& m : kestrane->receivedSoundDumps())
        if (m[5] != 127)
            dumps.push_back (m);
    ASSERT_EQ (dumps.size(), 28u);
    for (size_t p = 0; p < dumps.size(); ++p)
    {
        EXPECT_EQ (dumps[p][5], p);
        EXPECT_GE (ccInDump (dumps[p], knob), 0) << "dump " << p << " damaged";
    }
}

//==============================================================================
// Every sentence of the readout, with its widest numbers, in its own face at both image scales.
TEST_F (LinkQueue, EverySentenceFitsTheReadout)
{
    const char* lcdTexts[] = { "DUMP 27/28", "CUT 27/28", "RECV 27/28", "NO ANSWER", "NO KESTRANE", "SEND 999.9" };
    const char* lines[] = {
        "No Kestrane found: nothing was sent",
        "Wait: a transfer is on its way",
        "Closing when the dump set has been sent",
        "Sending sound 28 of 28 to the Kestrane",
        "Dump set sent: 28 sounds",
        "Cut short: the Kestrane went; 27 of 28 sounds sent",
        "Cut short: the Kestrane went; 27 of 28 sounds came",
        "Receiving sound 28 of 28 from the Kestrane",
        "All 28 sounds received",
        "27 of 28 sounds received, 28 damaged",
        "Only 27 of 28 sounds came, 27 damaged",
        "No answer from the Kestrane",
        "Sending to the Kestrane: 999.9 s left",
    };
    start (0, 0, -1);
    const auto& readout = *main->transferDisplay;
    const int saved = uiScale;
    for (int scale : { 1, 2 })
    {
        SCOPED_TRACE (scale);
        uiScale = scale;
        for (const char* t : lcdTexts)
            EXPECT_LE (TransferDisplay::lcdFont().getStringWidthFloat (t), readout.getWidth() - 16.0f) << t;
        for (const char* t : lines)
            EXPECT_LE (TransferDisplay::lineFont().getStringWidthFloat (t), static_cast<float> (readout.getWidth())) << t;
    }
    uiScale = saved;
    EXPECT_LE (readout.getRight(), main->getWidth());
}

//==============================================================================
// The Global dialog dims the page: the readout is dimmed with it, and above the page again after.
TEST_F (LinkQueue, TheReadoutLiesUnderTheGlobalDialog)
{
    startConnected();
    auto* readout = main->transferDisplay;
    auto order = [&] (juce::Component* c) { return main->getIndexOfChildComponent (c); };
    main->globalButton->setToggleState (true, juce::sendNotification);
    ASSERT_NE (main->globalDialog, nullptr);
    ASSERT_TRUE (main->globalDialog->isVisible());
    EXPECT_LT (order (readout), order (main->globalDialog));
    EXPECT_GT (order (readout), order (main->soundPanel));

    // A page built while the dialog is shown (a Program Change to another engine does that).
    showPage (2);
    ASSERT_NE (main->fxPanel, nullptr);
    EXPECT_LT (order (readout), order (main->globalDialog));
    EXPECT_GT (order (readout), order (main->fxPanel));

    main->globalButton->setToggleState (false, juce::sendNotification);
    showPage (0);
    EXPECT_GT (order (readout), order (main->soundPanel));
    EXPECT_TRUE (readout->isAlwaysOnTop());
}

//==============================================================================
// A Program Change while the Model page is shown builds the page of the new sound, and the page's
// load writes some of its controls back into the sound (and sends them as CCs). The dumps that the
// change sends are the sound as the instrument holds it.
TEST_F (LinkQueue, AProgramChangeOnTheModelPageSendsTheInstrumentsOwnSound)
{
    startConnected();
    int model = 0;
    while (model < 28 && user()[model][SoundRecord::engineType] != 0)
        ++model;
    ASSERT_LT (model, 28);
    main->soundPanel->userList.selectRow (model);
    showPage (1);
    ASSERT_EQ (shownEnginePage, 0);
    ASSERT_NE (user()[3][SoundRecord::engineType], 0u) << "sound 3 would not change the page";
    runClock (1000 * ms);
    pumpMessageLoop (20);
    kestrane->clearReceived();

    kestrane->sendProgramChange (0, 3);
    settle();
    for (int k = 0; k < 8; ++k)
    {
        runClock (300 * ms);
        pumpMessageLoop (20);
    }
    runClock (2000 * ms);

    SoundRecord own;
    initSoundRecord (&own);
    ASSERT_GE (parseSoundDump (&own, kestrane->programs[3].data()), 0);
    MidiBytes expected (soundDumpLength);
    encodeSoundDump (&own, expected.data(), 127);
    int dumps = 0;
    for (const auto& m : kestrane->receivedSoundDumps())
    {
        EXPECT_EQ (m, expected);
        ++dumps;
    }
    EXPECT_GE (dumps, 1);
}
