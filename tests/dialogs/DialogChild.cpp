// A program that shows a window and at once opens the save dialog over it, as "Save K lib..."
// does, and quits 2 s after the dialog has ended; "quit" as its argument makes it quit 1.5 s
// after its start, with the dialog still open.
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/FileDialogs.h"

class DialogChild : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "ke_dialog_child"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& arguments) override
    {
        window = std::make_unique<juce::DocumentWindow> ("K-Editor", juce::Colours::grey, juce::DocumentWindow::allButtons);
        window->setUsingNativeTitleBar (true);
        window->setBounds (0, 0, 1200, 950);
        window->setVisible (true);
        if (arguments.trim() == "quit")
            quitter.startTimer (1500);
        juce::MessageManager::callAsync ([this] {
            FileDialogs().chooseFileToSave ("Save K lib...", "*.ksx");
            quitter.startTimer (2000);
        });
    }

    void shutdown() override { window.reset(); }

private:
    struct Quitter : juce::Timer
    {
        void timerCallback() override
        {
            stopTimer();
            quit();
        }
    };

    std::unique_ptr<juce::DocumentWindow> window;
    Quitter quitter;
};

START_JUCE_APPLICATION (DialogChild)
