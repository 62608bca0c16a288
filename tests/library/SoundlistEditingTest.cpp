// Editing the lists: keys, erasing, dragging rows within and between the lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "library/SoundListEditing.h"
#include "tests/library/LibraryFixtures.h"
#include "tests/sound/CollidingSounds.h"

namespace
{
using Names = std::vector<std::string>;

// Builds the details a drop target gets: no source component, only a position and a description.
// The default "0" is a string in the form the lists produce, so a call without a drag still passes
// the list's string check.
juce::DragAndDropTarget::SourceDetails dropAt (juce::Point<int> p, juce::var description = "0")
{
    return { description, nullptr, p };
}

// Starts a drag of these rows of the view, as the list box does with its selected rows.
juce::var dragOf (ListView& view, const std::vector<int>& rows)
{
    // Each row is added as its own one-row range, so a pick with a gap such as { 2, 3, 5 } reaches
    // the list as the ranges [2, 4) and [5, 6), the same as a list box selection.
    juce::SparseSet<int> set;
    for (int r : rows)
        set.addRange ({ r, r + 1 });
    // Besides the row text, this call records the view's records in dragSourceSounds, which a
    // later drop reads to learn where the rows came from.
    return view.list.getDragSourceDescription (set);
}
} // namespace

// Delete and Backspace erase only on the library, and only without modifiers. Up and Down move a
// selection only when it is a single row that can still move. With nothing selected, Down selects
// row 0, while Up does nothing.
TEST (SoundlistKeys, DeletesOnTheLibraryAndMovesASingleSelection)
{
    using K = juce::KeyPress;
    const auto shift = juce::ModifierKeys::shiftModifier, ctrl = juce::ModifierKeys::ctrlModifier,
               alt = juce::ModifierKeys::altModifier;

    // Each case gives the list's kind, the rows selected before, and the key with its modifiers.
    // It also gives whether keyPressed should report the key as used, the selection read back from
    // the records, and how many records are left.
    const struct
    {
        bool library;
        std::vector<int> selected;
        int key, mods;
        bool used;
        std::vector<int> selectedAfter;
        int countAfter;
    } cases[] = {
        { false, { 2 }, K::deleteKey, 0, false, { 2 }, 6 },
        { false, { 2 }, K::backspaceKey, 0, false, { 2 }, 6 },
        { true, { 2, 3, 5 }, K::deleteKey, 0, true, { 3 }, 4 },  // the record after the gap stays selected
        { true, { 2 }, K::backspaceKey, 0, true, {}, 5 },
        { true, {}, K::deleteKey, 0, true, {}, 6 },
        { true, { 2 }, K::deleteKey, shift, false, { 2 }, 6 },
        { true, { 2 }, K::deleteKey, ctrl, false, { 2 }, 6 },
        { true, { 2 }, K::deleteKey, alt, false, { 2 }, 6 },
        { false, { 0 }, K::upKey, 0, false, { 0 }, 6 },
        { false, { 4, 5 }, K::upKey, 0, false, { 4, 5 }, 6 },
        { false, { 4 }, K::upKey, 0, true, { 3 }, 6 },
        { true, { 4 }, K::upKey, 0, true, { 3 }, 6 },
        { false, { 4 }, K::upKey, shift, false, { 4 }, 6 },
        { false, {}, K::upKey, 0, false, {}, 6 },
        { false, { 5 }, K::downKey, 0, false, { 5 }, 6 },
        { false, { 1, 2 }, K::downKey, 0, false, { 1, 2 }, 6 },
        { false, {}, K::downKey, 0, true, { 0 }, 6 },
        { true, { 3 }, K::downKey, 0, true, { 4 }, 6 },
        { false, { 3 }, 'a', 0, false, { 3 }, 6 },
    };
    // Each case starts from a fresh list of six, so no case depends on what an earlier one erased
    // or moved.
    for (const auto& c : cases)
    {
        // makeList and ListView take a user-list flag, so the library cases pass false.
        SoundVector v = makeList (6, ! c.library);
        ListView view (v, ! c.library);
        view.select (c.selected);
        SCOPED_TRACE (testing::Message() << (c.library ? "library" : "user") << " key " << c.key << " mods " << c.mods
                                         << " first selected " << (c.selected.empty() ? -1 : c.selected[0]));

        // The return value is what the list box uses to decide whether the key is passed on, so an
        // ignored key must give false.
        EXPECT_EQ (view.list.keyPressed (K (c.key, c.mods, 0)), c.used);

        EXPECT_EQ (v.size(), c.countAfter);
        // The selection is checked twice: in the records' own flags and in the list box. In the {
        // 2, 3, 5 } case, rows 2 and 3 go, and the old row 5 is now row 3 and stays selected in
        // both.
        EXPECT_EQ (selectedIndices (v), c.selectedAfter);
        EXPECT_EQ (view.list.getNumSelectedRows(), (int) c.selectedAfter.size());
    }
}

// Only the first run, rows 2 and 3, is erased. s5 stays although it was selected, leaving four
// rows.
TEST (SoundlistKeys, DeleteOnTheLibraryRemovesOnlyTheFirstRun)
{
    SoundVector v = makeList (6, false);
    ListView view (v, false);
    view.select ({ 2, 3, 5 });

    EXPECT_TRUE (view.list.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));

    EXPECT_EQ (namesOf (v), (Names { "s0", "s1", "s4", "s5" }));
    EXPECT_EQ (view.list.getNumRows(), 4);
}

// On the library, where Delete would otherwise erase, an open rename field swallows Delete, Up and
// Down. keyPressed reports each as used, but nothing is erased and the selection stays on row 2.
TEST (SoundlistKeys, AnOpenRenameTakesEveryKey)
{
    SoundVector v = makeList (6, false);
    ListView view (v, false);
    view.select ({ 2 });
    doubleClick (view.list, 2);
    ASSERT_NE (view.list.editorLabel, nullptr);

    for (int key : { juce::KeyPress::deleteKey, juce::KeyPress::upKey, juce::KeyPress::downKey })
        EXPECT_TRUE (view.list.keyPressed (juce::KeyPress (key)));
    EXPECT_EQ (v.size(), 6);
    EXPECT_EQ (selectedIndices (v), (std::vector<int> { 2 }));
}

// eraseSounds returns the count erased. It returns -1 when first is outside the list (5 of 5, -1,
// or any first on an empty list) and -2 when count is negative or the run passes the end (3 + 3 >
// 5). A count of 0 gives 0, and on a failure nothing is removed.
TEST (EraseSounds, ResultsAndWhatIsLeft)
{
    const struct { int first, count, result; Names left; } cases[] = {
        { 5, 1, -1, { "s0", "s1", "s2", "s3", "s4" } },
        { 3, 3, -2, { "s0", "s1", "s2", "s3", "s4" } },
        { 1, 0, 0, { "s0", "s1", "s2", "s3", "s4" } },
        { -1, 1, -1, { "s0", "s1", "s2", "s3", "s4" } },
        { 1, -1, -2, { "s0", "s1", "s2", "s3", "s4" } },
        { 1, 2, 2, { "s0", "s3", "s4" } },
        { 4, 1, 1, { "s0", "s1", "s2", "s3" } },
        { 0, 5, 5, {} },
    };
    for (const auto& c : cases)
    {
        SoundVector v = makeList (5, false);
        EXPECT_EQ (eraseSounds (&v, c.first, c.count), c.result) << c.first << "+" << c.count;
        EXPECT_EQ (namesOf (v), c.left) << c.first << "+" << c.count;
    }
    // On an empty list even a zero count gives -1, because first 0 is already outside the list.
    SoundVector empty;
    EXPECT_EQ (eraseSounds (&empty, 0, 0), -1);
}

// The description is the dragged rows as numbers separated by spaces: the range [3, 6) gives "3 4
// 5". Any string, even an empty one, and any array draw the list's interest, while an int or a
// void var does not.
TEST (SoundlistDrag, DescriptionNamesTheRowsAndRecordsTheSource)
{
    SoundVector v = makeList (8, false);
    ListView view (v, false);
    // Cleared first so that the check below proves this call set it.
    dragSourceSounds = nullptr;

    juce::SparseSet<int> rows;
    rows.addRange ({ 3, 6 });
    EXPECT_EQ (view.list.getDragSourceDescription (rows).toString(), "3 4 5");
    EXPECT_EQ (dragSourceSounds, &v);

    juce::var array;
    array.append (1);
    const struct { juce::var description; bool interested; } cases[] = {
        { "3 4", true }, { "", true }, { array, true }, { 7, false }, { juce::var(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (view.list.isInterestedInDragSource (dropAt ({ 1, 1 }, c.description)), c.interested)
            << c.description.toString();
}

// Rows are 16 px high, so y = 5 * 16 + 4 falls under the fifth and last row, and dropRow becomes
// -1 there. On the layer part, dropX follows the pointer's x. An exit clears dropRow whatever the
// move before it set.
TEST (SoundlistDrag, EnterAndMoveTrackTheRowAndExitClearsIt)
{
    SoundVector v = makeList (5, true);
    ListView view (v, true);

    view.list.itemDragEnter (dropAt (view.rowPoint (2)));
    EXPECT_EQ (v.dropRow, 2);
    view.list.itemDragMove (dropAt (view.layerPoint (3)));
    EXPECT_EQ (v.dropRow, 3);
    EXPECT_EQ (v.dropX, view.layerPoint (3).x);
    view.list.itemDragMove (dropAt ({ 20, 5 * 16 + 4 }));  // under the last row
    EXPECT_EQ (v.dropRow, -1);
    view.list.itemDragMove (dropAt (view.rowPoint (1)));
    view.list.itemDragExit (dropAt (view.rowPoint (1)));
    EXPECT_EQ (v.dropRow, -1);
}

namespace
{
// The user list and the library as the content page holds them.
struct DropFixture : ::testing::Test
{
    // The user list holds 28 sounds named u0..u27 and the library holds 5 named l0..l4.
    // dragSourceSounds is reset so that a source left over from another test cannot reach these
    // drops.
    DropFixture()
        : user (makeList (28, true, "u")), lib (makeList (5, false, "l")), userView (user, true), libView (lib, false)
    {
        dragSourceSounds = nullptr;
    }

    // Selects the rows and builds their description the way the list box does when a drag starts.
    // The description is kept for dropOn.
    void dragFrom (ListView& from, std::initializer_list<int> rows)
    {
        from.select (rows);
        dragged = dragOf (from, rows);
    }

    // Only itemDropped is delivered, with no enter or move before it, so the drop has to work out
    // the row and the part from its own position.
    void dropOn (ListView& to, juce::Point<int> p) { to.list.itemDropped (dropAt (p, dragged)); }

    SoundVector user, lib;
    ListView userView, libView;
    juce::var dragged;
};
} // namespace

// Three library sounds dropped on row 26 overwrite rows 26 and 27, and the third is appended, so
// 28 rows become 29. The rows above the drop row stay, the drop marker is cleared and the library
// keeps its five sounds.
TEST_F (DropFixture, LibrarySoundsOverwriteFromTheRowAndAppendPastTheEnd)
{
    dragFrom (libView, { 1, 2, 3 });
    dropOn (userView, userView.rowPoint (26));

    ASSERT_EQ (user.size(), 29);
    EXPECT_STREQ (user[25].nameText(), "u25");
    EXPECT_STREQ (user[26].nameText(), "l1");
    EXPECT_STREQ (user[27].nameText(), "l2");
    EXPECT_STREQ (user[28].nameText(), "l3");
    EXPECT_EQ (userView.list.getNumRows(), 29);
    EXPECT_EQ (user.dropRow, -1);
    EXPECT_EQ (lib.size(), 5);
}

// y = 28 * 16 + 1 is one pixel under the 28th row, so the dropped sound is appended as row 28.
TEST_F (DropFixture, ADropBelowTheLastRowAppends)
{
    dragFrom (libView, { 0 });
    dropOn (userView, { 20, 28 * 16 + 1 });

    ASSERT_EQ (user.size(), 29);
    EXPECT_STREQ (user[28].nameText(), "l0");
    EXPECT_EQ (namesOf (user)[0], "u0");
}

// On the layer part, l1 and l2 become second layers of rows 26 and 27. l3 has no row left, so
// nothing grows. Row 26 had no second layer and gets mix 64, while row 27 keeps its 30. The first
// layer's name and engine stay as they were.
TEST_F (DropFixture, OnTheLayerPartLibrarySoundsBecomeSecondLayersUpToTheEnd)
{
    user[27][SoundRecord::layerMix] = 30;
    dragFrom (libView, { 1, 2, 3 });
    const auto before26 = user[26];

    dropOn (userView, userView.layerPoint (26));

    ASSERT_EQ (user.size(), 28);
    EXPECT_EQ (getLayerName (&user[26]), "l1");
    EXPECT_EQ (getLayerName (&user[27]), "l2");
    EXPECT_EQ (user[26][SoundRecord::layerMix], 64u);  // it had no second layer
    EXPECT_EQ (user[27][SoundRecord::layerMix], 30u);  // its mix stays
    EXPECT_STREQ (user[26].nameText(), "u26");
    EXPECT_EQ (user[26][SoundRecord::engineType], before26[SoundRecord::engineType]);
    EXPECT_EQ (user.dropOnLayer, 1);
}

// A dropOnLayer left by an earlier paint does not count: the drop position alone picks the row or
// the layer part.
TEST_F (DropFixture, TheDropPositionDecidesTheLayerPartWhateverWasPaintedLast)
{
    dragFrom (libView, { 1 });
    user.dropOnLayer = 1;  // a stale paint
    dropOn (userView, userView.rowPoint (4));
    EXPECT_STREQ (user[4].nameText(), "l1");

    dragFrom (libView, { 2 });
    user.dropOnLayer = 0;
    dropOn (userView, userView.layerPoint (5));
    EXPECT_STREQ (user[5].nameText(), "u5");
    EXPECT_EQ (getLayerName (&user[5]), "l2");
}

// An x near the right edge is on the layer part, and below the rows that matches no record. The
// check compares words 12 up to 359 of each record with the copy taken before the drop.
TEST_F (DropFixture, ALayerDropBelowTheRowsDoesNothing)
{
    dragFrom (libView, { 1 });
    const SoundVector before = user;
    dropOn (userView, { userView.list.getVisibleRowWidth() - 4, 28 * 16 + 2 });
    ASSERT_EQ (user.size(), 28);
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ (0, std::memcmp (&user[i].w[12], &before[i].w[12], (359 - 12) * 4)) << i;
}

// Within the user list, a drop on the layer part copies: u3 becomes row 27's second layer and
// still stands at row 3.
TEST_F (DropFixture, UserSoundsOntoTheLayerPartWithinTheList)
{
    dragFrom (userView, { 3 });
    dropOn (userView, userView.layerPoint (27));
    EXPECT_EQ (getLayerName (&user[27]), "u3");
    EXPECT_EQ (user.size(), 28);
    EXPECT_EQ (namesOf (user)[3], "u3");
}

// The library already holds a copy of u4, so of u3, u4 and u5 only u3 and u5 are added. They go at
// the end in drag order, whatever the drop row. The user list is not changed.
TEST_F (DropFixture, UserSoundsGoToTheLibraryOnlyWhenItLacksThem)
{
    lib.append (user[4]);  // the library has u4 already
    libView.list.refresh();
    dragFrom (userView, { 3, 4, 5 });

    dropOn (libView, libView.rowPoint (0));

    EXPECT_EQ (namesOf (lib), (Names { "l0", "l1", "l2", "l3", "l4", "u4", "u3", "u5" }));
    EXPECT_EQ (user.size(), 28);
}

TEST_F (DropFixture, EditedSoundsAreComparedByContent)
{
    // Edits clear the stored fingerprint; two different edited sounds must not pass for one.
    auto edited = [] (const char* name, int value)
    {
        // The sounds differ in one engine word, and both fingerprint words are zeroed as an edit
        // leaves them. The comparison then has to look at the content: y is added as the seventh
        // record, and x, already there, is not.
        SoundRecord r = makeSound (name);
        r[SoundRecord::engineBlock + 3] = static_cast<uint32_t> (value);
        r[SoundRecord::contentFingerprint] = 0;
        r[SoundRecord::contentFingerprint + 1] = 0;
        return r;
    };
    lib.append (edited ("x", 1));
    libView.list.refresh();
    user[0] = edited ("y", 2);
    user[1] = edited ("x", 1);  // the same content as the library's
    userView.list.refresh();
    dragFrom (userView, { 0, 1 });

    dropOn (libView, libView.rowPoint (0));

    ASSERT_EQ (lib.size(), 7);
    EXPECT_STREQ (lib[6].nameText(), "y");
}

// With no drag started, dragSourceSounds is null and the default description "0" names no known
// source, so nothing changes. A drag from the library onto itself changes nothing either.
TEST_F (DropFixture, LibraryOntoLibraryAndNoSourceChangeNothing)
{
    const Names before = namesOf (lib);
    libView.list.itemDropped (dropAt (libView.rowPoint (1)));  // no drag has started
    EXPECT_EQ (namesOf (lib), before);

    dragFrom (libView, { 0, 1 });
    dropOn (libView, libView.rowPoint (3));
    EXPECT_EQ (namesOf (lib), before);
}

// The run lands at the drop row, moved up so it ends on the last row; { 0, 1 } at row 4 starts at
// 5 - 2 = 3. In these cases the run and the rows it lands on trade places: { 3 } on row 1
// exchanges s3 and s1. A drop below the rows goes to the last place.
TEST (SoundlistReorder, SelectedRunMovesToTheDropRow)
{
    const struct { std::vector<int> selected; int row; Names after; } cases[] = {
        { { 1, 2 }, 3, { "s0", "s3", "s4", "s1", "s2" } },
        { { 3 }, 1, { "s0", "s3", "s2", "s1", "s4" } },
        { { 0 }, 0, { "s0", "s1", "s2", "s3", "s4" } },
        { { 3, 4 }, 4, { "s0", "s1", "s2", "s3", "s4" } },   // kept inside the list
        { { 0, 1 }, 4, { "s3", "s4", "s2", "s0", "s1" } },   // clamped to rows 3..4
        { { 0 }, -1, { "s4", "s1", "s2", "s3", "s0" } },     // below the last row: to the end
    };
    for (const auto& c : cases)
    {
        SoundVector v = makeList (5, true);
        ListView view (v, true);
        view.select (c.selected);
        const juce::var dragged = dragOf (view, c.selected);

        // y = 5 * 16 + 3 is under the fifth and last row.
        const juce::Point<int> at = c.row >= 0 ? view.rowPoint (c.row) : juce::Point<int> (20, 5 * 16 + 3);
        view.list.itemDropped (dropAt (at, dragged));

        EXPECT_EQ (namesOf (v), c.after) << "row " << c.row;
    }
}

// Every non-empty selection of six rows (masks 1 to 63), runs with gaps among them, is dropped on
// every row from -1 to 6. -1 stands for the space under the rows and 6 for one row past the end.
TEST (SoundlistReorder, EverySelectionAndTargetGivesAPermutationWithTheRunInPlace)
{
    const int n = 6;
    for (int mask = 1; mask < (1 << n); ++mask)
        for (int row = -1; row <= n; ++row)
        {
            SoundVector v = makeList (n, true);
            ListView view (v, true);
            std::vector<int> selected;
            Names run;
            for (int i = 0; i < n; ++i)
                if (mask & (1 << i))
                {
                    selected.push_back (i);
                    run.push_back ("s" + std::to_string (i));
                }
            view.select (selected);
            const juce::var dragged = dragOf (view, selected);

            const juce::Point<int> at = row >= 0 ? view.rowPoint (row) : juce::Point<int> (20, n * 16 + 3);
            view.list.itemDropped (dropAt (at, dragged));

            const int k = (int) selected.size();
            // Start of the run after the drop. For rows 0 and 2 on row 5, k = 2, so r = min (5, 4)
            // = 4, and s0, s2 must be rows 4 and 5.
            const int r = (row < 0 || row >= n) ? n - k : std::min (row, n - k);
            SCOPED_TRACE (testing::Message() << "mask " << mask << " row " << row);
            Names after = namesOf (v);
            ASSERT_EQ ((int) after.size(), n);
            // The selected sounds must stand together at r, in their old order.
            EXPECT_EQ (Names (after.begin() + r, after.begin() + r + k), run);
            std::sort (after.begin(), after.end());
            // Sorting proves nothing was lost or doubled. One-digit names sort as they were made,
            // so the fresh list is already in order.
            EXPECT_EQ (after, namesOf (makeList (n, true)));
        }
}

// "Copy to library" and a drag to the library of thousands of different sounds that share one
// fingerprint cost what as many sounds that do not share it cost; each is copied once.
TEST (AppendIfAbsent, SoundsOfOneFingerprintCostNoMoreThanOthers)
{
    // Enough sounds that checking each sound against every other of its fingerprint would take
    // seconds.
    constexpr int count = 4000;
    // Copies every sound twice. The second call must add nothing, so the library ends at 5 +
    // count. The memcmp shows the last sound was copied byte for byte and not skipped as another
    // sound's duplicate.
    const auto copyAll = [] (const std::vector<SoundRecord>& sounds)
    {
        SoundVector user;
        user.records = sounds;
        std::vector<int> rows (sounds.size());
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = static_cast<int> (i);
        SoundVector lib = makeList (5, false, "l");
        const auto start = std::chrono::steady_clock::now();
        appendIfAbsent (&lib, &user, rows);
        appendIfAbsent (&lib, &user, rows);  // all there already
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ (lib.size(), 5 + count);
        EXPECT_EQ (std::memcmp (&lib[5 + count - 1], &sounds.back(), sizeof (SoundRecord)), 0);
        return seconds;
    };
    // The call with false gives the baseline run, and the call with the default argument gives the
    // run of one shared fingerprint, as the comment above the test says.
    const double distinct = copyAll (soundsOfOneFingerprint (count, false));
    const double colliding = copyAll (soundsOfOneFingerprint (count));
    // Within 2x of each other on a quiet machine, with room here for a busy one: comparing each
    // sound with all the others of its fingerprint takes seconds.
    EXPECT_LT (colliding, 4 * distinct + 2.0) << "one fingerprint: " << colliding << " s, distinct: " << distinct << " s";
}
