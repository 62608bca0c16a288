// Files dropped from a file manager onto the real window: an XDND source of the test's own sends
// the percent-encoded text/uri-list that file managers send, JUCE's X11 code takes the drop, and
// the library gets the files whose bytes the names hold. While a dialog is open the window is no
// drop target, so the source is refused before it drops.
#include <gtest/gtest.h>

#include <future>
#include <sys/stat.h>

#include "app/DialogWindowTie.h"
#include "app/FileDialogs.h"
#include "sound/SoundFile.h"
#include "tests/library/PageFixture.h"
#include "tests/library/XdndSource.h"
#include "tests/support/NotUtf8Names.h"

namespace
{
XdndDropResult dropWhileLoopRuns (juce::Component& window, juce::Point<int> at, const std::string& uris)
{
    const auto handle = (unsigned long) (juce::pointer_sized_uint) window.getWindowHandle();
    auto done = std::async (std::launch::async, [=] { return dropUriList (handle, at.x, at.y, uris); });
    while (done.wait_for (std::chrono::milliseconds (0)) != std::future_status::ready)
        pumpMessageLoop (20);
    pumpMessageLoop (200);
    return done.get();
}
} // namespace

class RealFileDrop : public PageFixture
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display";
        PageFixture::SetUp();
        showOnDesktop();
        folder = juce::File::createTempFile ("drop").getFullPathName().toStdString() + "/Kl\xE4nge";
        ASSERT_EQ (::mkdir (folder.substr (0, folder.rfind ('/')).c_str(), 0755), 0);
        ASSERT_EQ (::mkdir (folder.c_str(), 0755), 0);
    }

    void TearDown() override
    {
        if (main != nullptr)
            main->removeFromDesktop();
        if (! folder.empty())
            juce::File (pathText (folder.substr (0, folder.rfind ('/')))).deleteRecursively();
        PageFixture::TearDown();
    }

    // A file of one sound of that name.
    void writeSound (const std::string& path, const char* name)
    {
        SoundVector one;
        one.append (library()[3]);
        setSoundName (&one[0], name);
        ASSERT_EQ (saveSoundFile (&one, path.c_str()), soundDumpLength);
    }

    juce::Point<int> onTheLibrary() { return page().libraryList.getScreenBounds().getCentre(); }

    std::string folder;
};

TEST_F (RealFileDrop, NamesThatAreNotUtf8AreTheFilesLoaded)
{
    int i = 0;
    for (const auto& name : notUtf8Names())
    {
        SCOPED_TRACE (name.what);
        const std::string path = folder + "/" + name.bytes;
        const std::string sound = "Dropped " + std::to_string (i++);
        writeSound (path, sound.c_str());
        const int before = library().size();
        const auto result = dropWhileLoopRuns (*main, onTheLibrary(), fileUri (path) + "\r\n");
        EXPECT_TRUE (result.targetAware && result.accepted && result.finished);
        ASSERT_EQ (library().size(), before + 1);
        EXPECT_EQ (juce::String (library()[before].nameText()).trimEnd(), juce::String (sound));
    }
}

TEST_F (RealFileDrop, RefusedToItsSourceWhileADialogIsOpen)
{
    const std::string path = folder + "/Refused.ksx";
    writeSound (path, "Refused");
    const int before = library().size();
    {
        const DialogWindowTie dialogOpen ((unsigned long) (juce::pointer_sized_uint) main->getWindowHandle(), 0);
        const auto refused = dropWhileLoopRuns (*main, onTheLibrary(), fileUri (path) + "\r\n");
        EXPECT_FALSE (refused.targetAware);
        EXPECT_EQ (library().size(), before);
    }
    const auto taken = dropWhileLoopRuns (*main, onTheLibrary(), fileUri (path) + "\r\n");
    EXPECT_TRUE (taken.targetAware && taken.finished) << "the window takes no drops after the dialog";
    EXPECT_EQ (library().size(), before + 1);
}
