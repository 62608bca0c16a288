/*
 * Builds the plain-words boxes for failed saves, failed loads and refused dialog answers, and
 * shows them without waiting. Each public show function hands `show` a text maker that takes how
 * many files to name and how wide a name may be. `show` searches for the largest count whose box
 * still fits, then leaves that box modal until it is dismissed. Every name and folder goes through
 * `shortened`, which cuts it in its middle to fit the alert font.
 */
#include "app/FileFailureBox.h"
#include "app/FileDialogs.h"

#include <functional>
#include <memory>

namespace
{
juce::String saveReason (FileProblem p)
{
    switch (p)
    {
        case FileProblem::readOnly: return "the folder or disk is read-only";
        case FileProblem::diskFull: return "the disk is full";
        case FileProblem::isFolder: return "it is a folder";
        case FileProblem::notRegular: return "it is no ordinary file";
        case FileProblem::notFound: return "its folder is not there";
        case FileProblem::noPermission: return "you may not write there";
        case FileProblem::noMemory: return "the computer has not enough memory free";
        default: return "the disk reported an error";
    }
}

juce::String loadReason (FileProblem p)
{
    switch (p)
    {
        case FileProblem::noSound: return "no sound found in it";
        case FileProblem::isFolder: return "it is a folder";
        case FileProblem::notRegular: return "it is no ordinary file";
        case FileProblem::notFound: return "it is not there any more";
        case FileProblem::noPermission: return "you may not read it";
        case FileProblem::unreadable: return "the disk failed while it was read; the sounds before that point were loaded";
        case FileProblem::noMemory: return "the computer has not enough memory free for its sounds";
        default: return "the disk reported an error";
    }
}

juce::String shown (const std::string& bytes, float width)
{
    return FileFailureBox::shortened (pathForDisplay (bytes), width);
}

// "name" in folder
juce::String fileAndFolder (const std::string& path, float width)
{
    // A path with no slash gets no folder part. A file at the root, such as "/a.ksx", gets the
    // folder "/" rather than an empty one.
    const auto slash = path.rfind ('/');
    if (slash == std::string::npos)
        return "\"" + shown (path, width) + "\"";
    const std::string folder = slash == 0 ? std::string ("/") : path.substr (0, slash);
    return "\"" + shown (path.substr (slash + 1), width) + "\" in " + shown (folder, width);
}

juce::LookAndFeel& look (juce::Component* window)
{
    // The main window is null before it shows, so the default look stands in for it.
    return window != nullptr ? window->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();
}

std::unique_ptr<juce::AlertWindow> makeBox (const juce::String& title, const juce::String& text, juce::Component* window)
{
    // The same look makes the window that JUCE's message box would, with one "OK" button and no
    // icon, so its height can be measured before anything is shown.
    return std::unique_ptr<juce::AlertWindow> (
        look (window).createAlertWindow (title, text, "OK", {}, {}, juce::MessageBoxIconType::NoIcon, 1, window));
}

int screenArea (bool wide)
{
    const auto* screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // With no primary display, 1024 by 768 stands in for the screen.
    return screen == nullptr ? (wide ? 1024 : 768) : wide ? screen->userArea.getWidth() : screen->userArea.getHeight();
}

// JUCE's message box keeps the first 2048 characters of its text, wherever they end.
constexpr int maxText = 2048;

// The box as JUCE's message box makes it, centred over the main window, with the longest text of
// `textNaming` (the first n of `count` items named) whose box is no taller than the main window
// and the screen (JUCE cuts a taller box's text off wherever it reaches the screen's bottom), and
// that JUCE keeps whole. The
// box grows with its widest line up to 0.7 of the screen's width, and breaks lines at blanks
// only: each name is shortened to stay inside that.
void show (const juce::String& title, const std::function<juce::String (int, float)>& textNaming, int count = 1)
{
    auto* window = mainWindow();
    // The box must stay 50 pixels short of the screen's height, and also no taller than the main
    // window.
    int budget = screenArea (false) - 50;
    if (window != nullptr)
        budget = std::min (budget, window->getHeight());

    // The quotes and the colon stand beside a name without a blank between.
    const float nameWidth = std::max (FileFailureBox::maxNameWidth, 0.7f * static_cast<float> (screenArea (true)) - 80.0f);
    std::unique_ptr<juce::AlertWindow> box;
    // This is a binary search on how many files to name: a box that fits raises `low`, one that
    // does not lowers `high`. With count 5, n=3 fits so low becomes 4, then n=4 is too tall so
    // high becomes 3, and the box naming 3 is kept.
    for (int low = 1, high = count; low <= high;)
    {
        const int n = (low + high) / 2;
        const auto text = textNaming (n, nameWidth);
        auto candidate = makeBox (title, text, window);
        // A single name is always taken, so `box` is never null once the loop ends, since count is
        // at least 1.
        if ((candidate->getHeight() < budget && text.length() <= maxText) || n == 1)
        {
            box = std::move (candidate);
            low = n + 1;
        }
        else
            high = n - 1;
    }
    // The box is always on top only when the main window is, so that it is not hidden behind it.
    box->setAlwaysOnTop (window != nullptr && window->isAlwaysOnTop());
    // The third argument makes JUCE delete the box when it is dismissed, so `release` hands
    // ownership over rather than leaking it.
    box->enterModalState (true, nullptr, true);
    box.release();
}
} // namespace

juce::String FileFailureBox::shortened (const juce::String& name, float maxWidth)
{
    const auto font = look (mainWindow()).getAlertWindowMessageFont();
    if (font.getStringWidthFloat (name) <= maxWidth)
        return name;
    const juce::String gap = juce::String::fromUTF8 ("\xE2\x80\xA6");
    // The first half gets the extra character for an odd n: with "abcdefgh" and n=5, the result is
    // "abc…gh".
    const auto kept = [&] (int n) { return name.substring (0, (n + 1) / 2) + gap + name.substring (name.length() - n / 2); };
    // `high` starts one short of the whole name, which has already failed to fit. If nothing fits,
    // low stays 0 and only the ellipsis is left.
    int low = 0, high = name.length() - 1;
    while (low < high)
    {
        // Rounding up makes `low = n` always move, so the loop ends.
        const int n = (low + high + 1) / 2;
        if (font.getStringWidthFloat (kept (n)) <= maxWidth)
            low = n;
        else
            high = n - 1;
    }
    return kept (low);
}

juce::String FileFailureBox::saveTitle()
{
    return "Not saved";
}

juce::String FileFailureBox::saveText (const Failure& f, float nameWidth)
{
    return "Could not save " + fileAndFolder (f.path, nameWidth) + ": " + saveReason (f.problem)
         + ".\n\nThe sounds are still here in the editor; save them somewhere else before you quit.";
}

juce::String FileFailureBox::loadTitle (const std::vector<Failure>& failures)
{
    // The title is "Partly loaded" only when every failure is unreadable, that is, when some
    // sounds came in from each file.
    for (const auto& f : failures)
        if (f.problem != FileProblem::unreadable)
            return "Not loaded";
    return "Partly loaded";
}

juce::String FileFailureBox::loadText (const std::vector<Failure>& failures, int named, float nameWidth)
{
    // With 10 failures and named 3, three lines are written, followed by "and 7 more."
    const size_t listed = named < 0 ? failures.size() : std::min (failures.size(), static_cast<size_t> (named));
    juce::StringArray lines;
    for (size_t i = 0; i < listed; ++i)
    {
        const auto& f = failures[i];
        lines.add ((f.problem == FileProblem::unreadable ? "Could not load all of " : "Could not load ") + fileAndFolder (f.path, nameWidth)
                   + ": " + loadReason (f.problem) + ".");
    }
    if (listed < failures.size())
        lines.add ("and " + juce::String (failures.size() - listed) + " more.");
    return lines.joinIntoString ("\n");
}

juce::String FileFailureBox::refusedText (bool save, const std::string& answer, RefusedAnswer why, float nameWidth)
{
    const juce::String nothing = save ? "nothing was saved." : "nothing was loaded.";
    if (why == RefusedAnswer::notAbsolute)
        return "The file dialog answered \"" + shown (answer, nameWidth) + "\", which is not a full path: " + nothing;
    juce::StringArray parts;
    // The answer is split at every NUL byte. "a\0b" is shown as "a", NUL, "b". When no NUL is
    // found, `nul - start` is huge, and substr takes the rest of the answer.
    for (size_t start = 0;;)
    {
        const auto nul = answer.find ('\0', start);
        parts.add ("\"" + shown (answer.substr (start, nul - start), nameWidth) + "\"");
        if (nul == std::string::npos)
            break;
        start = nul + 1;
    }
    return "The file dialog answered a name with a NUL byte in it (" + parts.joinIntoString (", NUL, ")
         + "), which no file can have: " + nothing;
}

void FileFailureBox::showSaveFailure (const Failure& failure)
{
    show (saveTitle(), [&] (int, float width) { return saveText (failure, width); });
}

void FileFailureBox::showLoadFailures (const std::vector<Failure>& failures)
{
    // An empty list shows no box at all.
    if (! failures.empty())
        show (loadTitle (failures), [&] (int n, float width) { return loadText (failures, n, width); }, static_cast<int> (failures.size()));
}

void FileFailureBox::showRefusedAnswer (bool save, const std::string& answer, RefusedAnswer why)
{
    show (save ? saveTitle() : "Not loaded", [&] (int, float width) { return refusedText (save, answer, why, width); });
}
