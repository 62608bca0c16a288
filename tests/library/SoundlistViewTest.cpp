// The list view: row texts and drawing, the selection kept in the records, rename, file drop.
#include <functional>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include "library/flt.h"
#include "sound/SoundDump.h"
#include "sound/SoundFile.h"
#include "tests/library/LibraryFixtures.h"
#include "tests/support/NotUtf8Names.h"
#include "tests/support/TestSupport.h"

namespace
{
::testing::AssertionResult colourNear (juce::Colour got, juce::uint32 want, int tolerance = 2)
{
    // Takes the largest difference over alpha, red, green and blue. 0xFF202022 against 0xFF202020
    // differs by 2 and passes with the default tolerance.
    const juce::Colour w (want);
    const int d = std::max ({ std::abs (got.getAlpha() - w.getAlpha()), std::abs (got.getRed() - w.getRed()),
                              std::abs (got.getGreen() - w.getGreen()), std::abs (got.getBlue() - w.getBlue()) });
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got.toDisplayString (true) << ", want "
                                         << w.toDisplayString (true);
}
} // namespace

TEST (SoundlistRows, TextNamesSlotsOnTheUserListAndNumbersOnTheLibrary)
{
    SoundVector user = makeList (41, true);
    SoundVector lib = makeList (28, false);
    ListView u (user, true), l (lib, false);
    // A Soundlist with no records shows "element" and the row for any row, and reports a single
    // row.
    Soundlist detached;

    const struct { Soundlist* list; int row; const char* text; } cases[] = {
        { &u.list, 0, "P1 s0" },   { &u.list, 6, "P7 s6" },   { &u.list, 7, "A1 s7" },
        { &u.list, 20, "B7 s20" }, { &u.list, 27, "C7 s27" }, { &u.list, 28, "X1 s28" },
        { &u.list, 40, "X13 s40" }, { &u.list, 41, "" },      { &l.list, 0, "1 s0" },
        { &l.list, 27, "28 s27" }, { &l.list, 28, "" },       { &detached, 0, "element0" },
        { &detached, 3, "element3" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.list->rowText (c.row), c.text) << "row " << c.row;
    // A Soundlist with no records still reports one row.
    EXPECT_EQ (detached.getNumRows(), 1);
}

// The list holds records of engine types 0 to 3, two records with a second layer (layer engine 1
// and layer engine 5), and one with a layer engine but mix 0.
TEST (SoundlistRows, FillsTextAndEngineBoxes)
{
    SoundVector v;
    v.isUserList = 1;
    v.append (makeSound ("model", 0));
    v.append (makeSound ("sample", 1));
    v.append (makeSound ("fm", 2));
    v.append (makeSound ("three", 3));
    SoundRecord layered = makeSound ("layered", 0);
    layered[SoundRecord::layerMix] = 40;
    layered[SoundRecord::layerEngineType] = 1;
    v.append (layered);
    layered[SoundRecord::layerEngineType] = 5;
    v.append (layered);
    SoundRecord mixOff = makeSound ("mix off", 0);
    mixOff[SoundRecord::layerEngineType] = 2;
    v.append (mixOff);
    ListView view (v, true);

    // Left edge: row fill only. Engine box interior at (x + 2, 2), outline at (x, 8).
    const struct { int row; bool selected; juce::uint32 fill, box, layerBox; } cases[] = {
        { 0, false, 0x0AFFFFFF, 0xFF202020, 0x0AFFFFFF },
        { 1, false, 0x40000000, 0xFFDFDFD0, 0x40000000 },
        { 2, true,  0xFFEFD531, 0xFF705830, 0xFFEFD531 },
        { 3, true,  0xE4EFD531, 0xFF705830, 0xE4EFD531 },
        { 2, false, 0x0AFFFFFF, 0xFF604830, 0x0AFFFFFF },
        { 4, false, 0x0AFFFFFF, 0xFF202020, 0xFFDFDFD0 },  // a Sample second layer
        { 5, false, 0x40000000, 0xFF202020, 0x40000000 },  // layer engine 5: no box
        { 6, false, 0x0AFFFFFF, 0xFF202020, 0x0AFFFFFF },  // mix 0: no box
        { 0, true,  0xFFEFD531, 0xFF303020, 0xFFEFD531 },
        { 1, true,  0xE4EFD531, 0xFFEFEFD0, 0xE4EFD531 },
    };
    // The outline pixel is the same colour on every row, selected or not, whatever the engine.
    for (const auto& c : cases)
    {
        const auto img = paintRow (view.list, c.row, c.selected);
        EXPECT_TRUE (colourNear (img.getPixelAt (1, 1), c.fill)) << "row " << c.row;
        EXPECT_TRUE (colourNear (img.getPixelAt (238 - 32 + 2, 2), c.box)) << "row " << c.row;
        EXPECT_TRUE (colourNear (img.getPixelAt (238 - 32, 8), 0xFF806040)) << "row " << c.row;
        EXPECT_TRUE (colourNear (img.getPixelAt (238 - 16 + 2, 2), c.layerBox)) << "row " << c.row;
    }

    // The name is drawn black on a selected row and in the text colour otherwise.
    auto darkest = [] (const juce::Image& img)
    {
        // Scans the name area, x 3..59 over the row's 16 px height, for its darkest pixel.
        float least = 2.0f;
        for (int x = 3; x < 60; ++x)
            for (int y = 0; y < 16; ++y)
                least = std::min (least, img.getPixelAt (x, y).getBrightness());
        return least;
    };
    auto brightest = [] (const juce::Image& img)
    {
        // Scans the same area for the highest red value, standing in for the light text colour.
        int most = 0;
        for (int x = 3; x < 60; ++x)
            for (int y = 0; y < 16; ++y)
                most = std::max (most, (int) img.getPixelAt (x, y).getRed());
        return most;
    };
    EXPECT_LT (darkest (paintRow (view.list, 0, true)), 0.2f);
    EXPECT_GT (brightest (paintRow (view.list, 1, false)), 0xC0);
}

// Row 5 of a two-record list is odd, so every sampled pixel (every 7th column, every 3rd line)
// must be the odd fill, with no text or boxes.
TEST (SoundlistRows, RowsPastTheEndShowOnlyTheFill)
{
    SoundVector v = makeList (2, true);
    ListView view (v, true);
    const auto img = paintRow (view.list, 5, false);
    for (int x = 0; x < 238; x += 7)
        for (int y = 0; y < 16; y += 3)
            ASSERT_TRUE (colourNear (img.getPixelAt (x, y), 0x40000000)) << x << "," << y;
}

// Painting the drop row sets dropOnLayer from dropX. At 238 - 17, one pixel left of the layer box,
// the marker is at the row's left and the flag is 0. At 238 - 16 the marker moves over the layer
// box and the flag is 1.
TEST (SoundlistRows, DropMarkerOnTheUserListDecidesTheLayerPart)
{
    SoundVector user = makeList (3, true);
    SoundVector lib = makeList (3, false);
    ListView u (user, true), l (lib, false);
    const juce::uint32 marker = 0xFFD9D6CC;

    user.dropRow = 1;
    user.dropX = 238 - 17;
    auto img = paintRow (u.list, 1, false);
    EXPECT_EQ (user.dropOnLayer, 0);
    EXPECT_TRUE (colourNear (img.getPixelAt (0, 8), marker));
    EXPECT_TRUE (colourNear (img.getPixelAt (238 - 16 + 2, 0), 0x40000000));

    user.dropX = 238 - 16;
    img = paintRow (u.list, 1, false);
    EXPECT_EQ (user.dropOnLayer, 1);
    EXPECT_TRUE (colourNear (img.getPixelAt (0, 8), 0x40000000));
    EXPECT_TRUE (colourNear (img.getPixelAt (238 - 16 + 2, 0), marker));

    // Another row, or the library, gets no marker and leaves the flag alone.
    img = paintRow (u.list, 2, false);
    EXPECT_TRUE (colourNear (img.getPixelAt (0, 8), 0x0AFFFFFF));
    lib.dropRow = 1;
    lib.dropX = 0;
    lib.dropOnLayer = 1;
    img = paintRow (l.list, 1, false);
    EXPECT_EQ (lib.dropOnLayer, 1);
    EXPECT_TRUE (colourNear (img.getPixelAt (0, 8), 0x40000000));
}

// On an empty list findCurrent gives -1 and leaves current as it was. Otherwise it gives the first
// selected record and stores it in current.
TEST (SoundlistSelection, FindCurrentIsTheFirstSelectedRecord)
{
    SoundVector empty;
    empty.current = 7;
    EXPECT_EQ (empty.findCurrent(), -1);
    EXPECT_EQ (empty.current, 7);

    SoundVector v = makeList (12, true);
    for (int i : { 3, 4, 9 })
        v[i].setSelected (true);
    EXPECT_EQ (v.findCurrent(), 3);
    EXPECT_EQ (v.current, 3);
}

// The list box shows only the first run, 5..7, and the refresh clears record 9's flag so it does
// not act selected either. current becomes the run's first row.
TEST (SoundlistSelection, RefreshRestoresTheFirstRunAndTheRecordsFollowIt)
{
    SoundVector v = makeList (12, false);
    ListView view (v, false);
    for (int i : { 5, 6, 7, 9 })
        v[i].setSelected (true);

    view.list.refresh();

    EXPECT_EQ (view.list.getNumSelectedRows(), 3);
    for (int r : { 5, 6, 7 })
        EXPECT_TRUE (view.list.isRowSelected (r));
    // The record after the gap is not shown selected, so it must not act selected either.
    EXPECT_EQ (selectedIndices (v), (std::vector<int> { 5, 6, 7 }));
    EXPECT_EQ (v.current, 5);
}

// The appended record lies next to the run 26..27, so the refresh shows it as part of one run
// 26..28.
TEST (SoundlistSelection, AppendedSelectedRecordsAreSelectedByTheRefresh)
{
    SoundVector v = makeList (28, true);
    ListView view (v, true);
    view.select ({ 26, 27 });
    SoundRecord extra = makeSound ("extra");
    extra.setSelected (true);
    v.append (extra);

    view.list.refresh();

    EXPECT_EQ (view.list.getNumRows(), 29);
    EXPECT_TRUE (view.list.isRowSelected (28));
    EXPECT_EQ (selectedIndices (v), (std::vector<int> { 26, 27, 28 }));
}

// A selection made in the list box is written to every record, also ones out of view, so the stale
// flag on record 50 is cleared.
TEST (SoundlistSelection, RecordsOutOfViewFollowTheListsSelection)
{
    SoundVector v = makeList (60, false);
    ListView view (v, false);  // 28 rows in view
    view.select ({ 2 });
    v[50].setSelected (true);  // a stale flag on a row out of view

    view.list.selectRow (3);

    EXPECT_EQ (selectedIndices (v), (std::vector<int> { 3 }));
}

// The limit of 30 counts the input's UTF-8 bytes before anything is dropped. Twenty é take 40
// bytes, so "abc" lies past the limit and nothing is left. Bytes above 7 bits and control
// characters such as DEL and tab are removed.
TEST (SoundlistRename, FilterKeepsPrintableSevenBitBytesOfTheFirstThirty)
{
    flt filter;
    juce::TextEditor editor;
    const juce::String twoByte = juce::String::fromUTF8 ("\xc3\xa9");
    juce::String twenty;
    for (int i = 0; i < 20; ++i)
        twenty += twoByte;

    const struct { juce::String in, out; } cases[] = {
        { "Tines" + twoByte, "Tines" },
        { juce::String::repeatedString ("a", 40), juce::String::repeatedString ("a", 30) },
        { twenty + "abc", "" },
        { "ab" + twoByte + "cd", "abcd" },
        { juce::String::fromUTF8 ("\xe2\x82\xac") + "x", "x" },
        { "", "" },
        // Control characters, DEL among them, are no part of a name.
        { "a\x7f" "b", "ab" },
        { "\x7f", "" },
        { "Tab\there", "Tabhere" },
        { "~ !", "~ !" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (filter.filterNewText (editor, c.in), c.out) << c.in;
}

namespace
{
// A user list with row 1 selected and renamed by a double click.
struct RenameFixture : ::testing::Test
{
    // Opens a rename on row 1 of a four-row user list, the way a user does, with a selection and
    // then a double click.
    RenameFixture() : v (makeList (4, true)), view (v, true)
    {
        view.select ({ 1 });
        doubleClick (view.list, 1);
    }

    juce::TextEditor* editor() const
    {
        // Null when no rename field is open, so the tests can assert on it before use.
        return view.list.editorLabel != nullptr ? view.list.editorLabel->getCurrentTextEditor() : nullptr;
    }

    static bool filtered (juce::TextEditor* e)
    {
        // True only when the open editor's input filter is an flt, the name filter tested above.
        return e != nullptr && dynamic_cast<flt*> (e->getInputFilter()) != nullptr;
    }

    SoundVector v;
    ListView view;
};
} // namespace

// The field must be gone and renameRequested back to 0 once the message loop has run, with only
// row 1's name changed.
TEST_F (RenameFixture, ReturnStoresTheNameAndRemovesTheField)
{
    ASSERT_NE (view.list.editorLabel, nullptr);
    EXPECT_EQ (view.list.editorLabel->getText(), "s1");
    ASSERT_TRUE (filtered (editor()));

    editor()->setText ("Warm Tines", false);
    editor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessageLoop (50);

    EXPECT_STREQ (v[1].nameText(), "Warm Tines");
    EXPECT_EQ (view.list.editorLabel, nullptr);
    EXPECT_EQ (view.list.renameRequested, 0);
    EXPECT_EQ (namesOf (v), (std::vector<std::string> { "s0", "Warm Tines", "s2", "s3" }));
}

// Each typed piece passes the filter as it is inserted, so DEL and tab never reach the name: "E",
// "P", "-", "1" give "EP-1".
TEST_F (RenameFixture, TypedKeysGoThroughTheFilterIntoTheName)
{
    ASSERT_NE (editor(), nullptr);
    editor()->setText ({}, false);
    for (const char* typed : { "E", "\x7f", "P", "\t", "-", "1" })
        editor()->insertTextAtCaret (typed);
    editor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessageLoop (50);
    EXPECT_STREQ (v[1].nameText(), "EP-1");
}

// Each ending is followed by updates that a list gets in use. None of them may open the field
// again, leave renameRequested set or leave a modal component behind.
TEST_F (RenameFixture, ARenameThatEndedNeverComesBack)
{
    enum Ending { escape, returnUnchanged, clickElsewhere };
    const struct { const char* what; Ending ending; } endings[] = {
        { "Escape", escape },
        { "Return with the name unchanged", returnUnchanged },
        { "a click elsewhere", clickElsewhere },
    };
    for (const auto& e : endings)
    {
        SCOPED_TRACE (e.what);
        // A rename is opened again each round, since the previous ending closed it.
        view.select ({ 1 });
        doubleClick (view.list, 1);
        ASSERT_NE (editor(), nullptr);

        switch (e.ending)
        {
            case escape:
                editor()->setText ("Discarded", false);
                editor()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
                break;
            case returnUnchanged:
                editor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
                break;
            case clickElsewhere:
                // What JUCE does with a click outside the open field.
                ASSERT_NE (juce::Component::getCurrentlyModalComponent(), nullptr);
                // Stands in for the click outside the field that JUCE reports to the modal
                // component.
                juce::Component::getCurrentlyModalComponent()->inputAttemptWhenModal();
                break;
        }
        pumpMessageLoop (50);
        EXPECT_STREQ (v[1].nameText(), "s1");

        // Updates that keep the selection, and a Ctrl-click that adds a row to it.
        const std::pair<const char*, std::function<void()>> laterUpdates[] = {
            { "the end of the rename", [] {} },
            { "a refresh", [this] { view.list.refresh(); } },
            { "an update of the rows", [this] { view.list.updateContent(); } },
            { "a Ctrl-click on row 2", [this] { view.list.selectRowsBasedOnModifierKeys (2, juce::ModifierKeys::ctrlModifier, false); } },
            { "another refresh", [this] { view.list.refresh(); } },
        };
        // The message loop runs after each update, so a reopening that happens later is seen too.
        for (const auto& [after, update] : laterUpdates)
        {
            update();
            pumpMessageLoop (20);
            EXPECT_EQ (view.list.editorLabel, nullptr) << "after " << after;
            EXPECT_EQ (view.list.renameRequested, 0) << "after " << after;
            EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "after " << after;
        }
    }
}

TEST_F (RenameFixture, TheStoredNameIsSevenBitAndAtMostEighteenCharacters)
{
    // Whatever reaches the label, also bypassing the field's filter.
    ASSERT_NE (view.list.editorLabel, nullptr);
    // The field is closed first and the text set straight on the label, so the name passes only
    // through the label's change handler.
    view.list.editorLabel->hideEditor (true);
    view.list.editorLabel->setText (juce::String::fromUTF8 ("Gr\xc3\xa4nd Pi\x7f" "ano with a long tail"),
                                    juce::sendNotificationSync);

    // The ä and DEL are dropped and the result is cut to 18 characters: "Grnd Piano with a " ends
    // on a space.
    EXPECT_STREQ (v[1].nameText(), "Grnd Piano with a ");
    for (const char* p = v[1].nameText(); *p != 0; ++p)
        EXPECT_TRUE (*p >= 0x20 && *p < 0x7F) << (int) *p;
}

// Selecting another row gives up the open rename: the field goes and row 1 keeps its name.
TEST (SoundlistRename, ASelectionChangeGivesUpTheRename)
{
    SoundVector v = makeList (4, false);
    ListView view (v, false);
    view.select ({ 1 });
    doubleClick (view.list, 1);
    ASSERT_NE (view.list.editorLabel, nullptr);

    view.list.selectRow (2);

    EXPECT_EQ (view.list.renameRequested, 0);
    EXPECT_EQ (view.list.editorLabel, nullptr);
    EXPECT_STREQ (v[1].nameText(), "s1");
}

namespace
{
struct FileDropFixture : ::testing::Test
{
    // Each test gets its own randomly named folder in the temp directory, which the destructor
    // removes with everything in it.
    FileDropFixture()
    {
        dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("ke-library-test-" + juce::String (juce::Random::getSystemRandom().nextInt64()));
        dir.createDirectory();
    }
    ~FileDropFixture() override { dir.deleteRecursively(); }

    juce::String writeFile (const char* fileName, SoundVector v)
    {
        const auto path = dir.getChildFile (fileName).getFullPathName();
        // saveSoundFile must report one dump length per record, or the file written is not what
        // the test expects.
        EXPECT_EQ (saveSoundFile (&v, path.toRawUTF8()), v.size() * soundDumpLength);
        return path;
    }

    // Names are compared after trimEnd, since a stored name can carry trailing spaces.
    static std::vector<std::string> trimmedNamesOf (const SoundVector& v)
    {
        std::vector<std::string> names;
        for (const auto& r : v.records)
            names.push_back (juce::String (r.nameText()).trimEnd().toStdString());
        return names;
    }

    juce::File dir;
};
} // namespace

// Only the first path's extension counts, in any case: .mid, .ksx or .xls. "/x/a.txt" followed by
// a .ksx is refused. A name with no extension, even one that is "ksx", and an empty list are
// refused too.
TEST (SoundlistFileDrop, AcceptanceLooksAtTheFirstPathsExtension)
{
    Soundlist list;
    const struct { juce::StringArray files; bool accepted; } cases[] = {
        { { "/x/a.MID" }, true },
        { { "/x/a.ksx" }, true },
        { { "/x/a.Xls" }, true },
        { { "/x/a.kSx", "/x/b.txt" }, true },
        { { "/x/a.txt", "/x/b.ksx" }, false },
        { { "/x/a" }, false },
        { { "/x/ksx" }, false },
        { {}, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (list.isInterestedInFileDrag (c.files), c.accepted) << c.files.joinIntoString (" ");
}

// On the user list every file is written from row 0, whatever dropRow says. a0..a2 go over rows
// 0..2 and then b0, b1 over rows 0..1, leaving b0 b1 a2 s3. The list does not grow, and dropRow is
// cleared.
TEST_F (FileDropFixture, OnTheUserListEachFileOverwritesFromTheTop)
{
    const auto first = writeFile ("a.ksx", makeList (3, false, "a"));
    const auto second = writeFile ("b.ksx", makeList (2, false, "b"));
    SoundVector user = makeList (4, true);
    ListView view (user, true);
    user.dropRow = 2;

    view.list.filesDropped ({ first, second }, 0, 0);

    EXPECT_EQ (user.dropRow, -1);
    EXPECT_EQ (trimmedNamesOf (user), (std::vector<std::string> { "b0", "b1", "a2", "s3" }));
    EXPECT_EQ (view.list.getNumRows(), 4);
}

// On the library, each file's sounds are appended in order unless already present. b0 equals a1
// and is skipped. The .txt file is read anyway, and the missing file adds nothing.
TEST_F (FileDropFixture, OnTheLibraryNewSoundsOfEveryFileAreAppendedInOrder)
{
    const SoundVector a = makeList (2, false, "a");
    SoundVector b = makeList (2, false, "b");
    b[0] = a[1];  // a sound of the first file again
    const auto first = writeFile ("a.ksx", a);
    const auto second = writeFile ("b.txt", b);  // read whatever its extension
    SoundVector lib = makeList (1, false);
    ListView view (lib, false);

    view.list.filesDropped ({ first, second, dir.getChildFile ("missing.ksx").getFullPathName() }, 0, 0);

    EXPECT_EQ (trimmedNamesOf (lib), (std::vector<std::string> { "s0", "a0", "a1", "b1" }));
    EXPECT_EQ (view.list.getNumRows(), 4);
}

// A drop from a file manager names its files in a text/uri-list, percent-encoded; JUCE's X11 drop
// decodes each line as below. A name that is not UTF-8 (and one with a "+") is the file loaded.
TEST_F (FileDropFixture, ANameThatIsNotUtf8IsTheFileDropped)
{
    // The folder name holds byte 0xE4 alone, which is not valid UTF-8.
    const std::string folder = dir.getFullPathName().toStdString() + "/Kl\xE4nge";
    ASSERT_EQ (::mkdir (folder.c_str(), 0755), 0);
    std::vector<NotUtf8Name> names { { "Latin-1 in folder and name", "Sounds \xE9t\xE9.ksx" }, { "a plus", "Gig+1.ksx" } };
    for (const auto& n : notUtf8Names())
        names.push_back (n);
    for (const auto& name : names)
    {
        SCOPED_TRACE (name.what);
        const std::string path = folder + "/" + name.bytes;
        SoundVector sounds = makeList (2, false, "d");
        ASSERT_EQ (saveSoundFile (&sounds, path.c_str()), 2 * soundDumpLength);
        const juce::String line (fileUri (path));
        const auto dropped = juce::URL::removeEscapeChars (line.replace ("+", "%2B").replace ("file://", juce::String(), true));
        SoundVector lib;
        ListView view (lib, false);
        EXPECT_TRUE (view.list.isInterestedInFileDrag ({ dropped }));
        view.list.filesDropped ({ dropped }, 0, 0);
        EXPECT_EQ (trimmedNamesOf (lib), (std::vector<std::string> { "d0", "d1" }));
        // Each name's file is removed before the next one is written.
        ASSERT_EQ (::unlink (path.c_str()), 0);
    }
}

// Files of a drop that cannot be loaded are told in one box, each with its reason; the others load.
TEST_F (FileDropFixture, FilesThatCannotBeLoadedAreToldInOneBox)
{
    const auto good = writeFile ("good.ksx", makeList (1, false, "g"));
    const auto empty = dir.getChildFile ("empty.ksx");
    ASSERT_TRUE (empty.create());
    const auto folder = dir.getChildFile ("folder.ksx");
    ASSERT_TRUE (folder.createDirectory());
    SoundVector lib;
    ListView view (lib, false);
    // The empty file and the folder fail and the good file between them still loads, so only g0
    // reaches the library.
    view.list.filesDropped ({ empty.getFullPathName(), good, folder.getFullPathName() }, 0, 0);
    EXPECT_EQ (trimmedNamesOf (lib), (std::vector<std::string> { "g0" }));

    std::vector<juce::AlertWindow*> boxes;
    auto& desktop = juce::Desktop::getInstance();
    // Looks through the desktop's top-level components for showing alert windows that name the
    // empty file. Exactly one must list both failures.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i));
            box != nullptr && box->isShowing() && box->getDescription().contains ("empty.ksx"))
            boxes.push_back (box);
    ASSERT_EQ (boxes.size(), 1u);
    const auto d = dir.getFullPathName();
    EXPECT_EQ (boxes[0]->getDescription(), "Not loaded. Could not load \"empty.ksx\" in " + d + ": no sound found in it.\n"
                                           "Could not load \"folder.ksx\" in " + d + ": it is a folder.");
    // Closing the box keeps it from staying open after the test.
    boxes[0]->triggerButtonClick ("OK");
}
