/*
 * Builds the main window's content and switches between the content page (the sound lists) and one
 * editor page at a time, with the Global dialog, the About box, the engine selector and the
 * transfer readout kept stacked above them. The content page is made once and only removed and
 * re-added, while editor pages are deleted and rebuilt on each switch and loaded with the current
 * user sound under userSoundsLock. The global mainComponent points here from the start of
 * construction until destruction, and showPage and refreshContentPage reach the component only
 * through it. Closing the window waits on the sender: it either quits at once or schedules a later
 * check.
 */
#include "app/MainContentComponent.h"
#include "app/TransferDisplay.h"

#include <algorithm>
#include "controls/Images.h"
#include "controls/Look.h"
#include "controls/PlaceTable.h"
#include "controls/zbutton.h"
#include "editor/About.h"
#include "editor/Algorithm.h"
#include "editor/EditPanel.h"
#include "editor/FmPanel.h"
#include "editor/FxPanel.h"
#include "editor/GlobalDialog.h"
#include "editor/SamplePanel.h"
#include "library/SoundListEditing.h"
#include "library/SoundPanel.h"
#include "sound/FactorySoundSet.h"
#include "sound/SoundFile.h"
#include "app/Pause.h"

// Set by the constructor and cleared by the destructor only while it still points at that
// component.
MainContentComponent* mainComponent = nullptr;

namespace
{
// Command IDs of the four main buttons, index for index.
constexpr int mainButtonCommands[4] = { 11, 12, 13, 14 };

template <typename Page>
void deleteAndClear (Page*& page)
{
    // The field is cleared before the delete, so anything that reads it while the object is being
    // destroyed sees nullptr, not a dangling pointer.
    auto* p = page;
    page = nullptr;
    delete p;
}

// Takes the content page off, makes the editor page and loads it with the current sound, if any.
template <typename Page>
Page* makeEditorPage (MainContentComponent& main, Page*& field)
{
    // Only one editor page exists at a time; the content page is only taken off, so it keeps its
    // state for the next showContentPage.
    main.deleteEditPanels();
    if (main.soundPanel != nullptr)
        main.removeChildComponent (main.soundPanel);
    field = new Page();
    main.addAndMakeVisible (field);
    // A new child goes in front of the overlays unless they are put back above it.
    main.keepOverlaysAbovePages();
    return field;
}

template <typename Page>
void loadEditorPage (MainContentComponent& main, Page* page)
{
    // The MIDI thread may be writing a CC into the current sound, so the lookup and the hand-over
    // happen under the lock; with no current sound (i < 0) the page stays empty.
    const juce::ScopedLock sl (userSoundsLock);
    const int i = main.userSounds.findCurrent();
    if (i >= 0)
        page->setSound (&main.userSounds[i]);
}
}

MainContentComponent::MainContentComponent()
{
    dragSourceSounds = nullptr;
    mainComponent = this;
    // Cleared in the destructor only if it still holds this hook.
    contentPageRefreshHook = refreshContentPage;

    look = new Look();
    setSize (1024, 768);
    // For example, a display scale of 1.5 gives 1, and 2.0 or 3.0 gives 2.
    uiScale = uiScaleForDisplay (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay());
    // What the first page draws, decoded side by side while it is being built.
    decodeAhead ({ "Main-Page-Background.png", "Background_Content.png", "Slider.png" }, { placeMainButtons, placeContentButtons });
    background = getImage ("Main-Page-Background.png");
    tooltipWindow = new juce::TooltipWindow (this, 700);
    juce::LookAndFeel::setDefaultLookAndFeel (look);
    algorithm = new Algorithm();

    userSounds.isUserList = 1;
    librarySounds.isUserList = 0;
    // Both lists start from the same factory set; only isUserList tells them apart.
    importSoundDumps (&userSounds, factorySoundSet, factorySoundSetLength, false);
    importSoundDumps (&librarySounds, factorySoundSet, factorySoundSetLength, false);

    // Built before the main buttons, so the buttons, added later, sit in front of it.
    showContentPage();

    for (int i = 0; i < 4; ++i)
    {
        auto* button = new zbutton (placeMainButtons.row (i));
        mainButtons[i] = button;
        addAndMakeVisible (button);
        button->setClickingTogglesState (true);
        // Global (index 0) toggles on its own; Content, Sound and Effects share radio group 1, so
        // exactly one page button is down.
        if (i > 0)
            button->setRadioGroupId (1);
        button->setCommandToTrigger (nullptr, mainButtonCommands[i], false);
        button->addListener (this);
    }
    // Content starts down, matching the page just shown.
    mainButtons[1]->setToggleState (true, juce::dontSendNotification);
    globalButton->setAlwaysOnTop (true);

    addChildComponent (algorithm);
    algorithm->setAlwaysOnTop (true);
    for (auto* button : algorithm->buttons)
        if (button != nullptr)
            button->addListener (this);

    // An invisible spot in the header that opens About through command 18.
    aboutSpot.setBounds (818, 16, 40, 32);
    aboutSpot.setVisible (true);
    addAndMakeVisible (aboutSpot);
    aboutSpot.addListener (this);
    aboutSpot.setCommandToTrigger (nullptr, 18, false);

    transferDisplay = new TransferDisplay (*this);
    addChildComponent (transferDisplay);
    transferDisplay->setAlwaysOnTop (true);

    startTimer (300);
}

MainContentComponent::~MainContentComponent()
{
    // The timer is stopped first so no tick runs against half-deleted pages; destroying keeps
    // childrenChanged from touching them.
    stopTimer();
    destroying = true;

    deleteEditPanels();
    deleteAndClear (soundPanel);
    deleteAndClear (tooltipWindow);
    deleteAndClear (algorithm);
    deleteAndClear (globalDialog);
    deleteAndClear (about);
    deleteAndClear (transferDisplay);

    closeAllPorts();

    for (auto*& button : mainButtons)
        deleteAndClear (button);
    removeChildComponent (&aboutSpot);

    // JUCE 7 refuses to lose a look-and-feel that is still the default.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == look)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    deleteAndClear (look);

    if (contentPageRefreshHook == refreshContentPage)
        contentPageRefreshHook = nullptr;
    if (mainComponent == this)
        mainComponent = nullptr;
}

void MainContentComponent::paint (juce::Graphics& g)
{
    if (background.isNull())
    {
        // Shown only when the background image could not be loaded.
        g.fillAll (juce::Colour (0xFF202020));
        return;
    }
    drawImagePart (g, background, 0, 0, 1024, 768, 0, 0, 1024, 768);
}

//==============================================================================
void MainContentComponent::deleteEditPanels()
{
    deleteAndClear (editPanel);
    deleteAndClear (fxPanel);
    deleteAndClear (fmPanel);
    deleteAndClear (samplePanel);
}

void MainContentComponent::showContentPage()
{
    deleteEditPanels();

    if (soundPanel == nullptr)
    {
        // Built on the first call only; 40 pixels at the bottom are left for the bar.
        soundPanel = new SoundPanel();
        addAndMakeVisible (soundPanel);
        soundPanel->layout (getWidth(), getHeight() - 40);
        soundPanel->addButtonListener (this);
        soundPanel->userList.setSoundVector (&userSounds);
        soundPanel->libraryList.setSoundVector (&librarySounds);
        // Row 0 is selected only when the panel is first built.
        soundPanel->userList.selectRow (0);
    }
    else
    {
        addAndMakeVisible (soundPanel);
        keepOverlaysAbovePages();
    }

    soundPanel->userList.refresh();
    soundPanel->userList.repaint();
    soundPanel->libraryList.refresh();
    soundPanel->libraryList.repaint();

    // The engine selector belongs to the editor pages, not the content page.
    algorithm->setVisible (false);
}

void MainContentComponent::showModelPage()
{
    auto* page = makeEditorPage (*this, editPanel);
    page->setPosition (getWidth(), getHeight() - 40);
    loadEditorPage (*this, page);
    // dontSendNotification marks the page's engine without triggering the button's command again.
    algorithm->buttons[Algorithm::modelButton]->setToggleState (true, juce::dontSendNotification);
    algorithm->setVisible (true);
}

void MainContentComponent::showFmPage()
{
    loadEditorPage (*this, makeEditorPage (*this, fmPanel));
    algorithm->buttons[Algorithm::fmButton]->setToggleState (true, juce::dontSendNotification);
    algorithm->setVisible (true);
}

void MainContentComponent::showSamplePage()
{
    loadEditorPage (*this, makeEditorPage (*this, samplePanel));
    algorithm->buttons[Algorithm::sampleButton]->setToggleState (true, juce::dontSendNotification);
    algorithm->setVisible (true);
}

void MainContentComponent::showEffectsPage()
{
    loadEditorPage (*this, makeEditorPage (*this, fxPanel));
    algorithm->setVisible (false);
}

//==============================================================================
void MainContentComponent::showAbout()
{
    // About is created once and re-added each time it is shown.
    if (about == nullptr)
        about = new About();
    // They give up always-on-top so About covers them; childrenChanged gives it back once About
    // has been removed.
    algorithm->setAlwaysOnTop (false);
    globalButton->setAlwaysOnTop (false);
    addChildComponent (about);
    about->setVisible (true);
}

// A page goes in above every child that is not always on top, so one built while an overlay is
// shown (a Program Change from the instrument builds one) would cover the overlay and the spots
// that close it. The overlays are moved back in front of it; the selector, while it is always on
// top, stays above the dialog.
void MainContentComponent::keepOverlaysAbovePages()
{
    if (globalDialog != nullptr && globalDialog->getParentComponent() == this)
        globalDialog->toFront (false);
    if (about != nullptr && about->getParentComponent() == this)
        about->toFront (false);
    placeReadout();
}

// Above the pages, but dimmed with them under the Global dialog.
void MainContentComponent::placeReadout()
{
    if (transferDisplay == nullptr)
        return;
    // While the dialog is shown, the readout drops always-on-top and goes just behind the dialog;
    // otherwise it goes back on top, but only if it is not there already.
    if (globalDialog != nullptr && globalDialog->getParentComponent() == this && globalDialog->isVisible())
    {
        transferDisplay->setAlwaysOnTop (false);
        transferDisplay->toBehind (globalDialog);
    }
    else if (! transferDisplay->isAlwaysOnTop())
    {
        transferDisplay->setAlwaysOnTop (true);
        transferDisplay->toFront (false);
    }
}

void MainContentComponent::transferBusyChanged (bool busy)
{
    if (soundPanel == nullptr)
        return;
    // Command IDs 4 and 5 are the buttons that start a transfer.
    for (auto* button : soundPanel->buttons)
        if (button != nullptr && (button->getCommandID() == 4 || button->getCommandID() == 5))
            button->setEnabled (! busy);
}

bool MainContentComponent::quitWhenSent()
{
    // again is true on the second close, which makes close drop everything that is still waiting.
    const bool again = closing;
    // drainedAt in the future means the last message is still on the cable, so quitting now would
    // cut it off.
    if (! again && sender.idle() && sender.drainedAt() <= clockMicroseconds())
        return true;
    closing = true;
    sender.close (again);
    if (sender.idle() && sender.drainedAt() <= clockMicroseconds())
        return true;
    if (transferDisplay != nullptr && ! again)
        transferDisplay->closing();
    // The timer would see it too, up to a tick later.
    if (clockIsReal())
    {
        // The wait is rounded up past drainedAt: 2,500 µs to go gives 2500 / 1000 + 1 = 3 ms.
        const auto wait = static_cast<int> ((sender.drainedAt() - clockMicroseconds()) / 1000 + 1);
        // The SafePointer turns the call into nothing if the component is deleted first.
        juce::Timer::callAfterDelay (wait, [safe = juce::Component::SafePointer<MainContentComponent> (this)]
        {
            if (safe != nullptr)
                safe->quitIfSent();
        });
    }
    return false;
}

void MainContentComponent::quitIfSent()
{
    // Quits only once a close has begun and the sender is both idle and drained.
    if (closing && sender.idle() && sender.drainedAt() <= clockMicroseconds())
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->quit();
}

void MainContentComponent::childrenChanged()
{
    // Acts only after About has left this component; until then, and during destruction, it does
    // nothing.
    if (destroying || about == nullptr || isParentOf (about))
        return;
    globalButton->setAlwaysOnTop (true);
    algorithm->setAlwaysOnTop (true);
}

void MainContentComponent::toggleGlobalDialog()
{
    const bool on = globalButton->getToggleState();

    if (globalDialog == nullptr)
    {
        // Count taken when the dialog is created.
        globalDumpsShown = globalBlock.dumpsReceived();  // one arriving meanwhile is shown by the timer
        globalDialog = new GlobalDialog();
    }

    if (on)
    {
        algorithm->setAlwaysOnTop (false);
        addAndMakeVisible (globalDialog);
        // The Global button moves into the dialog so it stays above it and can close it; the close
        // spot sends command 19.
        globalDialog->addAndMakeVisible (globalButton);
        globalDialog->closeSpot.setCommandToTrigger (nullptr, 19, false);
        globalDialog->closeSpot.addListener (this);
        placeReadout();
    }
    else
    {
        // The button returns to this component before the dialog is removed, so it is never left
        // inside a hidden dialog.
        globalDialog->removeChildComponent (globalButton);
        addAndMakeVisible (globalButton);
        removeChildComponent (globalDialog);
        globalDialog->setVisible (false);
        algorithm->setAlwaysOnTop (true);
        placeReadout();
    }
}

//==============================================================================
// Only the two resolutions that the image tables have.
int uiScaleForDisplay (const juce::Displays::Display* display)
{
    if (display == nullptr)
        return 1;
    return display->scale >= 2.0 ? 2 : 1;  // truncated, then kept to 1..2 (NaN counts as 1)
}

juce::Component* createMainContentComponent()
{
    return new MainContentComponent();
}

void showPage (int page)
{
    auto* main = mainComponent;
    // Cleared first, so content, effects and any unknown page report no engine page.
    shownEnginePage = -1;
    if (main == nullptr)
        return;

    if (page == 0)
    {
        main->showContentPage();
        return;
    }
    if (page == 2)
    {
        main->showEffectsPage();
        return;
    }
    if (page != 1)
        return;

    int i;
    {
        const juce::ScopedLock sl (userSoundsLock);
        i = main->userSounds.findCurrent();
    }
    // Without a current sound, the first user sound chooses the page.
    if (i < 0)
        i = 0;

    sendSelectedSound();

    uint32_t engine;
    {
        // The lock is not held across sendSelectedSound, so the index is checked again against the
        // list's size now.
        const juce::ScopedLock sl (userSoundsLock);
        // An empty user list has no sound whose engine could choose a page.
        if (i >= main->userSounds.size())
            return;
        engine = main->userSounds[i][SoundRecord::engineType];
    }
    shownEnginePage = static_cast<int> (engine);

    // 0 model, 1 sample, 2 FM; any other engine is recorded in shownEnginePage but builds no page.
    switch (engine)
    {
        case 0: main->showModelPage(); break;
        case 1: main->showSamplePage(); break;
        case 2: main->showFmPage(); break;
        default: break;
    }
}

void refreshContentPage()
{
    // Does nothing before the main component or its content page exists.
    if (auto* main = mainComponent)
        if (main->soundPanel != nullptr)
            main->soundPanel->refresh();
}
