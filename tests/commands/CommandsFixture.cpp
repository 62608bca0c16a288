/*
 * Implements the command-test fixture and the record helpers declared beside it. ScriptedDialogs
 * logs every question it is asked and answers from fields set by the test. SetUp builds, in order,
 * a fresh folder, the fake ports, the simulated instrument and a main component connected to them.
 * It then stops the main component's timer and notes how much had been sent to the output port, so
 * sentSinceLast reports only later traffic. TearDown releases the components before it removes the
 * dialogs and the folder.
 */
#include "tests/commands/CommandsFixture.h"

#include <unistd.h>
#include <algorithm>
#include <cstring>
#include "app/InstrumentLink.h"
#include "library/SoundPanel.h"

std::string ScriptedDialogs::chooseFileToOpen (const juce::String& title, const juce::String& patterns)
{
    asked.push_back ({ "open", title, patterns });
    return answer();
}

std::string ScriptedDialogs::chooseFileToSave (const juce::String& title, const juce::String& patterns)
{
    asked.push_back ({ "save", title, patterns });
    return answer();
}

std::string ScriptedDialogs::answer() const
{
    // A non-empty answerPath is given as raw bytes; otherwise the path of answerFile is given,
    // which for a default File is the cancel.
    return ! answerPath.empty() ? answerPath : answerFile.getFullPathName().toStdString();
}

int ScriptedDialogs::askSoundsetDump()
{
    asked.push_back ({ "dump", {}, {} });
    return answerDump;
}

void CommandsTest::SetUp()
{
    resetLinkState();
    setFileDialogs (&dialogs);
    // ctest runs each case in a process of its own, several at once: the pid keeps them apart.
    folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                 .getChildFile ("ke-commands-" + juce::String (getpid()));
    // Leftovers from an earlier process that had the same pid are removed first.
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());

    outputId = fake.ports.addOutput();
    inputId = fake.ports.addInput();
    instrument = std::make_unique<SimulatedInstrument> (fake.ports, outputId, inputId);
    main = std::make_unique<MainContentComponent>();
    ASSERT_TRUE (connectInstrument (*main, *instrument));
    // With the timer stopped, a test advances the component itself, and nothing runs between its
    // steps.
    main->stopTimer();
    pumpMessageLoop (20);
    instrument->clearReceived();
    // Everything sent while connecting is counted here, so sentSinceLast leaves it out.
    seen = fake.ports.sentTo (outputId).size();
    ScopedVirtualClock::clear();
}

void CommandsTest::TearDown()
{
    main.reset();
    instrument.reset();
    setFileDialogs (nullptr);
    folder.deleteRecursively();
    resetLinkState();
}

void CommandsTest::command (int id)
{
    juce::TextButton button;
    // A button that carries the id, but no command manager, is passed straight to buttonClicked.
    button.setCommandToTrigger (nullptr, id, false);
    main->buttonClicked (&button);
}

void CommandsTest::copyToLibrary (int row, bool byDrag)
{
    if (! byDrag)
    {
        // Without a drag, the row is not used: "Copy to library" acts on whatever is already
        // selected in the user list.
        command (9);
        return;
    }
    juce::SparseSet<int> rows;
    // The range is half-open, so this selects only `row`.
    rows.addRange ({ row, row + 1 });
    const juce::var dragged = main->soundPanel->userList.getDragSourceDescription (rows);
    main->soundPanel->libraryList.itemDropped ({ dragged, nullptr, { 20, 8 } });
}

std::vector<MidiBytes> CommandsTest::sentSinceLast()
{
    pumpMessageLoop (30);
    EXPECT_TRUE (instrument->waitUntilIdle());
    // Returns what was sent to the output port from index `seen` onward, after pending messages
    // are delivered and the instrument is idle.
    return fake.ports.sentToSince (outputId, seen);
}

juce::File CommandsTest::tempFile (const juce::String& name) const
{
    return folder.getChildFile (name);
}

bool sameSound (const SoundRecord& a, const SoundRecord& b)
{
    for (int w = 0; w < SoundRecord::numWords; ++w)
    {
        // The 8 name words are compared below as trimmed text instead of word by word.
        const bool textName = w >= SoundRecord::name && w < SoundRecord::name + 8;  // padding differs by origin
        if (! textName && w != SoundRecord::selected && w != SoundRecord::orderIndex && a[w] != b[w])
            return false;
    }
    return nameOf (a) == nameOf (b);
}

std::vector<SoundRecord> snapshot (const SoundVector& list)
{
    return list.records;
}

bool sameSounds (const SoundVector& list, const std::vector<SoundRecord>& before)
{
    // Equal only when sizes match and each record matches the one at the same position; order
    // counts.
    if (list.size() != static_cast<int> (before.size()))
        return false;
    for (int i = 0; i < list.size(); ++i)
        if (! sameSound (list[i], before[static_cast<size_t> (i)]))
            return false;
    return true;
}

void selectOnly (SoundVector& list, std::initializer_list<int> indices)
{
    for (int i = 0; i < list.size(); ++i)
        list[i].setSelected (std::find (indices.begin(), indices.end(), i) != indices.end());
}

juce::String nameOf (const SoundRecord& r)
{
    return juce::String (r.nameText()).trimEnd();
}

SoundRecord renamed (const SoundRecord& base, const char* name)
{
    SoundRecord r = base;
    setSoundName (&r, name);
    return r;
}

std::vector<juce::AlertWindow*> openBoxes()
{
    std::vector<juce::AlertWindow*> boxes;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); box != nullptr && box->isShowing())
            boxes.push_back (box);
    return boxes;
}
