#pragma once
// The message that tells the user a load or a save failed: which file, and why, in plain words.
// It is shown without waiting, in the program's look: the timer, the instrument's messages and a
// transfer to the instrument go on while it is open.
#include <string>
#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>
#include "sound/SoundFile.h"

class FileFailureBox
{
public:
    struct Failure
    {
        std::string path;  // as the file system's bytes
        FileProblem problem;
    };

    // Why a file dialog's answer was not taken as a file.
    enum class RefusedAnswer { nulByte, notAbsolute };

    static void showSaveFailure (const Failure& failure);
    // One box for every file of a load or a drop that failed: as many as fit on the main window,
    // then how many more.
    static void showLoadFailures (const std::vector<Failure>& failures);
    static void showRefusedAnswer (bool save, const std::string& answer, RefusedAnswer why);

    // The box's title and text, each name and folder shortened to `nameWidth` pixels at most. A
    // load's text names the first `named` files (all, if negative).
    static constexpr float maxNameWidth = 270.0f;  // fits the narrowest box on any screen
    static juce::String saveTitle();
    static juce::String saveText (const Failure& failure, float nameWidth = maxNameWidth);
    static juce::String loadTitle (const std::vector<Failure>& failures);
    static juce::String loadText (const std::vector<Failure>& failures, int named = -1, float nameWidth = maxNameWidth);
    static juce::String refusedText (bool save, const std::string& answer, RefusedAnswer why, float nameWidth = maxNameWidth);

    // A name as wide as `maxWidth` at most in the boxes' font, shortened in its middle.
    static juce::String shortened (const juce::String& name, float maxWidth);
};
