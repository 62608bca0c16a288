#include "app/FileDialogs.h"
#include "app/DialogProcess.h"
#include "app/DialogWindowTie.h"
#include "app/FileFailureBox.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
FileDialogs desktopDialogs;
FileDialogs* installed = nullptr;

// The program of that name on PATH, or empty.
std::string onPath (const char* name)
{
    const char* path = std::getenv ("PATH");
    std::string folders = path != nullptr ? path : "";
    for (size_t start = 0; start <= folders.size();)
    {
        const size_t end = std::min (folders.find (':', start), folders.size());
        const std::string folder = end > start ? folders.substr (start, end - start) : std::string (".");
        const std::string candidate = folder + "/" + name;
        if (::access (candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// Holds the program's windows while a dialog of another program is open, as JUCE's own modal
// dialogs do: a modal component of no size in the main window takes every click, key and drop,
// while messages and timers go on.
class WindowHold : private juce::Component
{
public:
    explicit WindowHold (juce::TopLevelWindow* top) : window (top)
    {
        if (window == nullptr)
            return;
        window->Component::addAndMakeVisible (this);
        enterModalState (false);
    }

    ~WindowHold() override
    {
        if (window != nullptr)
        {
            exitModalState (0);
            window->Component::removeChildComponent (this);
        }
    }

private:
    // The other program's dialog has the user's attention; the main window is not brought before it.
    void inputAttemptWhenModal() override {}

    juce::Component::SafePointer<juce::TopLevelWindow> window;
};

// The chooser's file filter, on the names' bytes (JUCE's wildcard filter misreads a name that is
// not UTF-8 and hides its file).
class PatternFilter : public juce::FileFilter
{
public:
    explicit PatternFilter (const juce::String& p) : juce::FileFilter (p), patterns (p) {}
    bool isFileSuitable (const juce::File& file) const override { return nameMatches (pathBytes (file.getFullPathName()), patterns); }
    bool isDirectorySuitable (const juce::File&) const override { return true; }

private:
    juce::String patterns;
};

// The answer of JUCE's chooser as the file system's bytes. The browser's name field gives back a
// name that is not UTF-8 with bytes missing, and the box tests that name to enable its button:
// the file picked in the list is the answer, unless another name was typed since.
class PickedFile : private juce::FileBrowserListener, private juce::AsyncUpdater
{
public:
    PickedFile (juce::FileChooserDialogBox& b, juce::FileBrowserComponent& f) : box (b), browser (f)
    {
        browser.addListener (this);
    }

    ~PickedFile() override { browser.removeListener (this); }

    std::string answer() const
    {
        return pathBytes ((fieldHoldsPicked() ? browser.getHighlightedFile() : browser.getSelectedFile (0)).getFullPathName());
    }

private:
    bool fieldHoldsPicked() const
    {
        const juce::File picked = browser.getHighlightedFile();
        juce::TextEditor field;
        field.setText (picked.getFileName(), false);
        return picked != juce::File() && browser.getSelectedFile (0) == browser.getRoot().getChildFile (field.getText());
    }

    // The box sets its button from the name field after this listener has been told.
    void selectionChanged() override { triggerAsyncUpdate(); }

    void handleAsyncUpdate() override
    {
        struct stat st {};
        if (! fieldHoldsPicked() || ::stat (pathBytes (browser.getHighlightedFile().getFullPathName()).c_str(), &st) != 0
            || S_ISDIR (st.st_mode))
            return;
        if (auto* button = actionButton (box))
            button->setEnabled (true);
    }

    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override {}
    void browserRootChanged (const juce::File&) override {}

    juce::Button* actionButton (juce::Component& parent) const
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == browser.getActionVerb())
                return b;
            if (auto* found = actionButton (*child))
                return found;
        }
        return nullptr;
    }

    juce::FileChooserDialogBox& box;
    juce::FileBrowserComponent& browser;
};

unsigned long handleOf (juce::Component* window)
{
    return window != nullptr ? (unsigned long) (juce::pointer_sized_uint) window->getWindowHandle() : 0;
}

// What a dialog program's run comes to. Only a clean exit after one absolute path ended by a
// newline is an answer; a path with a NUL or one that is not absolute is told to the user, as the
// dialog seemed to answer; everything else (a cancel, a crash, a kill, a stray line) is a cancel.
std::string dialogAnswer (const DialogProcess& run, bool save)
{
    const std::string& out = run.output();
    if (! run.exitedCleanly() || run.printedTooMuch() || out.size() < 2 || out.back() != '\n')
        return {};
    const std::string chosen = out.substr (0, out.size() - 1);
    if (chosen.find ('\n') != std::string::npos)
        return {};
    if (chosen.find ('\0') != std::string::npos)
        FileFailureBox::showRefusedAnswer (save, chosen, FileFailureBox::RefusedAnswer::nulByte);
    else if (chosen.front() != '/')
        FileFailureBox::showRefusedAnswer (save, chosen, FileFailureBox::RefusedAnswer::notAbsolute);
    else
        return chosen;
    return {};
}

// The desktop's own dialog in a process of its own, its answer read as the bytes it prints while
// it runs. Empty when the user cancels, the program fails or this program quits meanwhile.
std::string runDesktopChooser (const std::string& program, bool kde, bool save, const juce::String& title,
                               const juce::String& patterns)
{
    const std::string home = [] { const char* h = std::getenv ("HOME"); return std::string (h != nullptr ? h : "/"); }();
    juce::TopLevelWindow* top = mainWindow();
    const std::string window = top != nullptr ? std::to_string ((juce::pointer_sized_uint) top->getWindowHandle()) : std::string();

    std::vector<std::string> args { program };
    std::vector<std::string> environment;
    if (kde)
    {
        args.push_back (pathBytes ("--title=" + title));
        if (! window.empty())
            args.insert (args.end(), { "--attach", window });
        args.push_back (save ? "--getsavefilename" : "--getopenfilename");
        args.push_back (home);
        args.push_back (pathBytes ("(" + patterns.replaceCharacter (';', ' ') + ")"));
    }
    else
    {
        args.insert (args.end(), { "--file-selection", pathBytes ("--title=" + title) });
        if (save)
            args.insert (args.end(), { "--save", "--confirm-overwrite" });
        args.push_back (pathBytes ("--file-filter=" + patterns.replaceCharacter (';', ' ')));
        // Opens where the desktop's chooser opens by default: the home folder.
        args.push_back ("--filename=" + home + "/");
        if (! window.empty())
            environment.push_back ("WINDOWID=" + window);
    }

    DialogProcess run;
    if (! run.start (args, environment))
        return {};
    {
        const WindowHold hold (top);
        DialogWindowTie tie (handleOf (top), run.pid());
        for (int turn = 1; run.poll (0); ++turn)
        {
            if (! juce::MessageManager::getInstance()->runDispatchLoopUntil (20))
                return {};  // the program quits; the dialog goes with it
            if (turn % 5 == 0)
                tie.tieNewWindows();
        }
    }
    return dialogAnswer (run, save);
}

// True unless the file exists and the user would rather not overwrite it.
bool mayOverwrite (const std::string& file)
{
    if (::access (file.c_str(), F_OK) != 0)
        return true;
    const DialogWindowTie dropsRefused (handleOf (mainWindow()), 0);
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "File already exists",
                                               "There's already a file called: " + pathForDisplay (file)
                                                   + "\n\nAre you sure you want to overwrite it?",
                                               "Overwrite", "Cancel", mainWindow(), nullptr);
}

// The desktop's chooser as JUCE picks it (kdialog in a KDE session or without zenity), or JUCE's
// own where there is neither.
std::string choose (bool save, const juce::String& title, const juce::String& patterns)
{
    const std::string zenity = onPath ("zenity"), kdialog = onPath ("kdialog");
    const bool kdeSession = juce::SystemStats::getEnvironmentVariable ("KDE_FULL_SESSION", {}).equalsIgnoreCase ("true");
    if (! kdialog.empty() && (kdeSession || zenity.empty()))
        return runDesktopChooser (kdialog, true, save, title, patterns);
    if (! zenity.empty())
        return runDesktopChooser (zenity, false, save, title, patterns);

    // JUCE's chooser as juce::FileChooser shows it, centred over the main window, but its answer
    // taken from the browser itself: the chooser hands it on as a URL, which rewrites a name that
    // is not UTF-8, and the browser's name field gives back fewer bytes than such a name has.
    const PatternFilter filter (patterns);
    const int flags = juce::FileBrowserComponent::canSelectFiles
                    | (save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                            : juce::FileBrowserComponent::openMode);
    juce::FileBrowserComponent browser (flags, juce::File(), &filter, nullptr);
    juce::FileChooserDialogBox box (title, {}, browser, save, browser.findColour (juce::AlertWindow::backgroundColourId));
    const PickedFile picked (box, browser);
    box.centreWithDefaultSize (mainWindow());
    const DialogWindowTie dropsRefused (handleOf (mainWindow()), 0);
    if (box.runModalLoop() == 0)
        return {};
    // The box asked before overwriting the file its name field names; a file picked in the list
    // whose name the field does not hold was not asked about.
    const std::string answer = picked.answer();
    if (save && answer != pathBytes (browser.getSelectedFile (0).getFullPathName()) && ! mayOverwrite (answer))
        return {};
    return answer;
}
} // namespace

// JUCE lists a folder (the fallback chooser does) by making each name into text sized by the
// name's bytes decoded as UTF-8, then copying the bytes themselves, and walks the text by lead
// bytes: a name that decodes to fewer bytes than it has, or to a NUL, is written past the text's
// end, one whose last sequence is cut short is read past it, and one that decodes to a '/' names
// another file. Such names are left out of JUCE's listings; they still come in by a drop or by
// the desktop's dialogs, which keep every name's bytes.
bool juceHoldsName (const char* name)
{
    const size_t length = std::strlen (name);
    size_t counted = 0;
    for (size_t i = 0; i < length;)
    {
        const auto lead = static_cast<unsigned char> (name[i]);
        size_t extra = 0;
        if ((lead & 0x80) != 0)
            for (unsigned bit = 0x40; (lead & bit) != 0 && bit > 0x8; bit >>= 1)
                ++extra;
        if (i + extra >= length)
            return false;
        juce::CharPointer_UTF8 p (name + i);
        const auto c = p.getAndAdvance();
        if (c == 0 || c == '/')
            return false;
        counted += juce::CharPointer_UTF8::getBytesRequiredFor (c);
        i = static_cast<size_t> (p.getAddress() - name);
    }
    return counted == length;
}

extern "C" struct dirent* readdir (DIR* folder)
{
    using Next = struct dirent* (*) (DIR*);
    static const auto next = reinterpret_cast<Next> (::dlsym (RTLD_NEXT, "readdir"));
    struct dirent* entry = nullptr;
    while (next != nullptr && (entry = next (folder)) != nullptr && ! juceHoldsName (entry->d_name))
    {
    }
    return entry;
}

juce::TopLevelWindow* mainWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* top = dynamic_cast<juce::TopLevelWindow*> (desktop.getComponent (i));
            top != nullptr && top->isShowing() && dynamic_cast<juce::AlertWindow*> (top) == nullptr
            && dynamic_cast<juce::FileChooserDialogBox*> (top) == nullptr)
            return top;
    return nullptr;
}

juce::String pathText (const std::string& bytes)
{
    return juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
}

std::string pathBytes (const juce::String& text)
{
    // JUCE keeps the bytes it was given, but counts them by decoding them as UTF-8, which is
    // wrong for any other bytes: the text runs to its terminating NUL, which no path holds.
    return std::string (text.toRawUTF8());
}

bool nameMatches (const std::string& path, const juce::String& patterns)
{
    const auto slash = path.rfind ('/');
    const std::string name = slash == std::string::npos ? path : path.substr (slash + 1);
    for (const auto& pattern : juce::StringArray::fromTokens (patterns, ";", ""))
        if (::fnmatch (pattern.trim().toRawUTF8(), name.c_str(), FNM_CASEFOLD) == 0)
            return true;
    return false;
}

juce::String pathForDisplay (const std::string& bytes)
{
    std::string shown;
    for (size_t i = 0; i < bytes.size();)
    {
        // The length of the UTF-8 sequence that begins here, 0 where none does.
        const auto b = static_cast<unsigned char> (bytes[i]);
        size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 && b >= 0xC2 ? 2 : (b >> 4) == 0xE ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        if (i + n > bytes.size())
            n = 0;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char> (bytes[i + k]) & 0xC0) != 0x80)
                n = 0;
        if (n == 0)
        {
            // Most names that are not UTF-8 are Latin-1: the byte as that character.
            shown += static_cast<char> (0xC0 | (b >> 6));
            shown += static_cast<char> (0x80 | (b & 0x3F));
            ++i;
        }
        else
        {
            shown.append (bytes, i, n);
            i += n;
        }
    }
    return juce::String::fromUTF8 (shown.data(), static_cast<int> (shown.size()));
}

FileDialogs& fileDialogs()
{
    return installed != nullptr ? *installed : desktopDialogs;
}

void setFileDialogs (FileDialogs* replacement)
{
    installed = replacement;
}

std::string FileDialogs::chooseFileToOpen (const juce::String& title, const juce::String& patterns)
{
    return choose (false, title, patterns);
}

std::string FileDialogs::chooseFileToSave (const juce::String& title, const juce::String& patterns)
{
    std::string typed = choose (true, title, patterns);
    const std::string extension = pathBytes (patterns.upToFirstOccurrenceOf (";", false, false).fromLastOccurrenceOf ("*", false, false));
    if (typed.empty() || extension.size() < 2 || extension[0] != '.')
        return typed;
    const auto endsInExtension = [&extension] (const std::string& name)
    {
        if (name.size() < extension.size())
            return false;
        for (size_t i = 0; i < extension.size(); ++i)
            if (std::tolower (static_cast<unsigned char> (name[name.size() - extension.size() + i]))
                != std::tolower (static_cast<unsigned char> (extension[i])))
                return false;
        return true;
    };
    if (endsInExtension (typed))
        return typed;
    // The chooser asked about the name as typed; the one with the extension may be taken.
    const std::string file = typed + extension;
    return mayOverwrite (file) ? file : std::string();
}

int FileDialogs::askSoundsetDump()
{
    const DialogWindowTie dropsRefused (handleOf (mainWindow()), 0);
    return juce::AlertWindow::showYesNoCancelBox (juce::MessageBoxIconType::NoIcon,
                                                  "Dump Kestrane Soundset",
                                                  "Sure? This will overwrite sounds in your Kestrane!",
                                                  "Dump User Banks only",
                                                  "Dump with Presets",
                                                  "Cancel",
                                                  mainWindow(),
                                                  nullptr);
}
