// JUCE's own file chooser, the one users without zenity or kdialog get: it must read on the dark
// look, and a save must give the load dialogs a file they show.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "app/FileDialogs.h"
#include "controls/Look.h"
#include "tests/support/NotUtf8Names.h"

namespace
{
template <typename Type>
Type* findChild (juce::Component& parent, const std::function<bool (Type&)>& wanted = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child))
            if (! wanted || wanted (*typed))
                return typed;
        if (auto* found = findChild<Type> (*child, wanted))
            return found;
    }
    return nullptr;
}

template <typename Type>
Type* findWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<Type*> (desktop.getComponent (i)))
            if (window->isShowing())
                return window;
    return nullptr;
}

juce::TextButton* buttonLabelled (juce::Component& parent, const juce::String& text)
{
    return findChild<juce::TextButton> (parent, [&] (juce::TextButton& b) { return b.getButtonText() == text; });
}

// Where the screen shows nothing, it is black.
float brightnessOnScreen (juce::Colour c)
{
    return c.getBrightness() * c.getFloatAlpha();
}

// Pixels of the area that stand out from its corner's colour (the background) by a third of the
// brightness scale: the strokes of legible text.
int strokes (const juce::Image& image, juce::Rectangle<int> area)
{
    const float background = brightnessOnScreen (image.getPixelAt (area.getX(), area.getY()));
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (std::abs (brightnessOnScreen (image.getPixelAt (x, y)) - background) > 0.33f)
                ++count;
    return count;
}

struct TempFolder
{
    juce::File folder = juce::File::createTempFile ("chooser");
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
};

// The program's look is the default one, as in the running program.
struct WithLook : ::testing::Test
{
    Look look;
    WithLook() { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
    ~WithLook() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
};

using FallbackChooserLook = WithLook;
}

TEST_F (FallbackChooserLook, TitleLabelAndPathReadOnTheDarkLook)
{
    TempFolder temp;
    juce::WildcardFileFilter filter ("*.ksx", {}, {});
    juce::FileBrowserComponent browser (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                                        temp.folder, &filter, nullptr);
    juce::FileChooserDialogBox dialog ("Save K content...", {}, browser, true,
                                       browser.findColour (juce::AlertWindow::backgroundColourId));
    dialog.setBounds (0, 0, 600, 500);
    const juce::Image shot = dialog.createComponentSnapshot (dialog.getLocalBounds());

    // The title: 17-point bold, centred at the top of the content.
    const auto content = dialog.getContentComponent()->getBoundsInParent();
    const juce::Rectangle<int> title (content.getX() + 100, content.getY() + 4, content.getWidth() - 200, 22);
    EXPECT_GT (strokes (shot, title), 40) << "the title does not stand out from the window";

    auto* label = findChild<juce::Label> (browser, [] (juce::Label& l) { return l.getText() == "file:"; });
    ASSERT_NE (label, nullptr);
    const auto labelArea = dialog.getLocalArea (label, label->getLocalBounds());
    EXPECT_GT (strokes (shot, labelArea), 15) << "\"file:\" does not stand out from the window";

    // The folder's path in a face that has small letters, not the display face.
    auto* pathBox = findChild<juce::ComboBox> (browser);
    ASSERT_NE (pathBox, nullptr);
    EXPECT_EQ (pathBox->getText(), temp.folder.getFullPathName());
    auto* pathLabel = findChild<juce::Label> (*pathBox);
    ASSERT_NE (pathLabel, nullptr);
    EXPECT_NE (pathLabel->getFont().getTypefaceName(), "LCD");
    EXPECT_NE (look.getTypefaceForFont (pathLabel->getFont()), look.lcdTypeface);
    const auto pathArea = dialog.getLocalArea (pathLabel, pathLabel->getLocalBounds());
    EXPECT_GT (strokes (shot, pathArea), 40) << "the path does not stand out from its box";

    // Its list of parent folders takes the paths' width, not that of the display face's items.
    const auto options = juce::PopupMenu::Options().withTargetComponent (pathBox);
    int width = 0, height = 0;
    look.getIdealPopupMenuItemSizeWithOptions ("/home/someone/sounds/backups/2024/stage", false, 20, width, height, options);
    EXPECT_GT (width, 200);
}

// The question about an existing file: answered with the button named, and remembered.
struct OverwriteQuestion
{
    juce::String answer;
    bool asked = false;

    bool answerIfShown()
    {
        auto* alert = findWindow<juce::AlertWindow>();
        if (alert == nullptr)
            return false;
        asked = true;
        if (auto* button = buttonLabelled (*alert, answer))
            button->triggerClick();
        return true;
    }
};

// The real chooser, run as the save command runs it, answered by a timer inside its modal loop.
struct FallbackSave : WithLook, juce::Timer
{
    TempFolder temp;
    juce::File root = temp.folder;  // where the chooser is taken to
    juce::String typed;
    OverwriteQuestion overwriteQuestion;

    static void SetUpTestSuite()
    {
        // No zenity or kdialog to be found: JUCE falls back to its own chooser.
        ::setenv ("PATH", "/nonexistent", 1);
        ASSERT_FALSE (juce::FileChooser::isPlatformDialogAvailable());
    }

    void timerCallback() override
    {
        if (overwriteQuestion.answerIfShown())
            return;
        if (auto* dialog = findWindow<juce::FileChooserDialogBox>())
        {
            auto* browser = findChild<juce::FileBrowserComponent> (*dialog);
            auto* save = buttonLabelled (*dialog, "Save");
            if (browser == nullptr || save == nullptr)
                return;
            if (browser->getRoot() != root)
            {
                browser->setRoot (root);
                browser->setFileName (typed);
            }
            else if (save->isEnabled())
                save->triggerClick();
        }
    }

    std::string save()
    {
        startTimer (100);
        const auto chosen = FileDialogs().chooseFileToSave ("Save K content...", "*.ksx");
        stopTimer();
        return chosen;
    }
};

TEST_F (FallbackSave, NameWithoutExtensionIsSavedAsKsx)
{
    struct Case { const char* typed; const char* existing; const char* answer; const char* saved; bool asked; };
    const Case cases[] = {
        { "set1",      nullptr,    "",          "set1.ksx",  false },
        { "set1.ksx",  nullptr,    "",          "set1.ksx",  false },
        { "SET1.KSX",  nullptr,    "",          "SET1.KSX",  false },
        // A dot in the name is no extension that the load dialogs show.
        { "Gig v1.2",  nullptr,    "",          "Gig v1.2.ksx", false },
        { "notes.txt", nullptr,    "",          "notes.txt.ksx", false },
        // The chooser asked about "set1"; "set1.ksx" is another file, and it is asked about too.
        { "set1",      "set1.ksx", "Overwrite", "set1.ksx",  true },
        { "set1",      "set1.ksx", "Cancel",    nullptr,     true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.typed) + (c.existing != nullptr ? ", existing " : "") + (c.existing != nullptr ? c.existing : "")
                      + " " + c.answer);
        temp.folder.deleteRecursively();
        temp.folder.createDirectory();
        if (c.existing != nullptr)
        {
            ASSERT_TRUE (temp.folder.getChildFile (c.existing).replaceWithText ("old"));
        }
        typed = c.typed;
        overwriteQuestion.answer = c.answer;
        overwriteQuestion.asked = false;

        const auto chosen = save();
        EXPECT_EQ (chosen, c.saved != nullptr ? temp.folder.getChildFile (c.saved).getFullPathName().toStdString() : "");
        EXPECT_EQ (overwriteQuestion.asked, c.asked);
    }
}

// A folder whose name is not UTF-8: the path that comes back holds its bytes.
TEST_F (FallbackSave, AFolderWhoseNameIsNotUtf8)
{
    const std::string folder = pathBytes (temp.folder.getFullPathName()) + "/Kl\xE4nge";
    ASSERT_EQ (::mkdir (folder.c_str(), 0755), 0);
    root = juce::File (pathText (folder));
    typed = "Live";
    EXPECT_EQ (save(), folder + "/Live.ksx");
}

// The real chooser opening a file: the user picks the folder's one file in the list, as a click
// on its row does, and opens it.
struct FallbackOpen : WithLook, juce::Timer
{
    TempFolder temp;
    bool picked = false;
    int ticks = 0;
    OverwriteQuestion overwriteQuestion;

    static void SetUpTestSuite() { FallbackSave::SetUpTestSuite(); }

    void timerCallback() override
    {
        if (overwriteQuestion.answerIfShown())
            return;
        auto* dialog = findWindow<juce::FileChooserDialogBox>();
        if (dialog == nullptr)
            return;
        // The file never shows in the list: the test gives up.
        if (++ticks > 20)
            if (auto* cancel = buttonLabelled (*dialog, "Cancel"))
                cancel->triggerClick();
        auto* browser = findChild<juce::FileBrowserComponent> (*dialog);
        auto* list = findChild<juce::FileListComponent> (*dialog);
        auto* open = buttonLabelled (*dialog, browser != nullptr && browser->isSaveMode() ? "Save" : "Open");
        if (browser == nullptr || list == nullptr || open == nullptr)
            return;
        if (browser->getRoot() != temp.folder)
            browser->setRoot (temp.folder);
        else if (! picked && static_cast<juce::ListBox&> (*list).getModel()->getNumRows() == 1)
        {
            list->selectRow (0);
            picked = true;
        }
        else if (picked && open->isEnabled())
            open->triggerClick();
    }
};

// Each name that is not UTF-8, the one file in its folder, comes back as its bytes. JUCE cannot
// list a name that decodes to a NUL or a slash, or to fewer bytes than it has (it writes past its
// memory): the list leaves such a file out, and the program goes on.
TEST_F (FallbackOpen, NamesThatAreNotUtf8AreTheFilesOpened)
{
    auto names = notUtf8Names();
    names.insert (names.begin(), { { "a UTF-8 name", "D\xC3\xA9j\xC3\xA0 vu.ksx" }, { "Latin-1 JUCE holds", "Kl\xE4nge \xE9t\xE9.ksx" } });
    std::set<std::string> unlisted;
    for (const auto& name : notUtf8Names())
        unlisted.insert (name.what);
    for (const auto& name : names)
    {
        SCOPED_TRACE (name.what);
        const std::string path = pathBytes (temp.folder.getFullPathName()) + "/" + name.bytes;
        const int fd = ::open (path.c_str(), O_CREAT | O_WRONLY | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE (fd, 0);
        ::close (fd);
        picked = false;
        ticks = 0;
        startTimer (100);
        const auto chosen = FileDialogs().chooseFileToOpen ("Load K lib...", "*.ksx;*.mid");
        stopTimer();
        EXPECT_EQ (chosen, unlisted.count (name.what) != 0 ? "" : path);
        ASSERT_EQ (::unlink (path.c_str()), 0);
    }
}

// Which names JUCE's listing can hold as their bytes, and so shows in the chooser.
TEST (JuceListedNames, OnlyNamesJuceHoldsAsTheirBytes)
{
    const struct { const char* name; bool held; } cases[] = {
        { "plain.ksx", true },
        { "D\xC3\xA9j\xC3\xA0 vu.ksx", true },  // UTF-8
        { "Kl\xE4nge \xE9t\xE9.ksx", true },  // Latin-1: each accent decodes to one byte of its own
        { "D\xE9j\xE0 vu.ksx", false },  // 0xE0 before a blank decodes to a NUL
        { "D\xE9j\xE0\xA0vu.ksx", false },  // 0xE0 0xA0 decodes to one byte
        { "Lone \x80 byte", false },  // decodes to a NUL
        { "Nul\xC0\x80", false },
        { "Over\xC0\xAFlong", false },  // decodes to a slash
        { "ab\xF1" "c", false },  // the lead byte reaches past the end
        { "ab\xE0", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (juceHoldsName (c.name), c.held) << pathForDisplay (c.name);
}

// A save onto a file picked in the list whose name is not UTF-8: the box did not ask about it (its
// name field holds another name), so the save asks before writing over it.
TEST_F (FallbackOpen, AFilePickedToSaveOverIsAskedAbout)
{
    const std::string path = pathBytes (temp.folder.getFullPathName()) + "/Kl\xE4nge \xE9t\xE9.ksx";
    const int fd = ::open (path.c_str(), O_CREAT | O_WRONLY | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE (fd, 0);
    ::close (fd);
    for (const char* answer : { "Cancel", "Overwrite" })
    {
        SCOPED_TRACE (answer);
        picked = false;
        ticks = 0;
        overwriteQuestion.asked = false;
        overwriteQuestion.answer = answer;
        startTimer (100);
        const auto chosen = FileDialogs().chooseFileToSave ("Save K lib...", "*.ksx");
        stopTimer();
        EXPECT_TRUE (overwriteQuestion.asked);
        EXPECT_EQ (chosen, juce::String (answer) == "Overwrite" ? path : "");
    }
}
