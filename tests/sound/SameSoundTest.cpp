// Which sounds a load takes for sounds it holds already. The fingerprint is linear: two sounds
// that differ in two neighbouring words, by d and by 2d, share it, and both must be kept.
#include "CollidingSounds.h"
#include "SoundTestSupport.h"
#include "sound/StoringRules.h"

#include <chrono>
#include <gtest/gtest.h>

namespace
{
// The fingerprint as the record's description gives it: x starts at 1; for each of the words 12
// to 358 it is shifted left by one, XORed with 0x0102040810204081 when its top bit fell out, and
// XORed with the word.
uint64_t fingerprintByTheBook (const SoundRecord& r)
{
    uint64_t x = 1;
    for (int k = 12; k <= 358; ++k)
    {
        const bool top = (x >> 63) != 0;
        x <<= 1;
        if (top)
            x ^= 0x0102040810204081ull;
        x ^= r.w[k];
    }
    return x;
}

// Two sounds alike but for the seven-bit values of words 20 and 21: 0, 0 and 1, 2.
struct Twins
{
    SoundRecord a = namedRecord ("Twin", 9), b;
    Twins()
    {
        a.w[20] = 0;
        a.w[21] = 0;
        computeFingerprint (&a);
        b = a;
        b.w[20] = 1;
        b.w[21] = 2;
        computeFingerprint (&b);
    }
};

std::vector<uint32_t> word20s (const SoundVector& v)
{
    std::vector<uint32_t> values;
    for (const auto& r : v.records)
        values.push_back (r.w[20]);
    return values;
}
} // namespace

TEST (SameSound, TheTwinsShareTheirFingerprintButNotTheirDumps)
{
    const Twins t;
    EXPECT_EQ (fingerprintByTheBook (t.a), fingerprintByTheBook (t.b));
    EXPECT_EQ (fingerprintOf (t.a), fingerprintOf (t.b));
    EXPECT_EQ (savedFingerprint (&t.a), savedFingerprint (&t.b));

    // Their dumps differ in the two values (bytes 24 + 2 and 24 + 3) and in the checksum (1328).
    const auto da = dumpOf (t.a), db = dumpOf (t.b);
    std::vector<int> differ;
    for (int i = 0; i < soundDumpLength; ++i)
        if (da[static_cast<size_t> (i)] != db[static_cast<size_t> (i)])
            differ.push_back (i);
    EXPECT_EQ (differ, (std::vector<int> { 26, 27, 1328 }));
    EXPECT_EQ (da[26], 0);
    EXPECT_EQ (da[27], 0);
    EXPECT_EQ (db[26], 1);
    EXPECT_EQ (db[27], 2);
}

// Each twin is a sound of its own wherever a load asks whether a sound is there already; a sound
// saved twice, at two program numbers, is still one sound.
TEST (SameSound, LoadsKeepBothTwinsAndOneCopyOfASound)
{
    const Twins t;
    const auto a = dumpOf (t.a, 0), b = dumpOf (t.b, 1), aAgain = dumpOf (t.a, 5);
    const SoundRecord other = namedRecord ("Other", 3);

    struct Case
    {
        const char* what;
        std::vector<SoundRecord> list;
        std::vector<uint8_t> file;
        bool append, fromMemory;
        int stored;
        std::vector<uint32_t> word20;  // of the list afterwards
    };
    const Case cases[] = {
        { "an empty library loads both", {}, joined ({ a, b }), true, false, 2, { 0, 1 } },
        { "a library holding one loads the other", { t.a }, joined ({ b }), true, false, 1, { 0, 1 } },
        { "a library holding one loads both", { t.b }, joined ({ a, b }), true, false, 1, { 1, 0 } },
        { "the user list: the second goes past its end", { other }, joined ({ a, b }), false, false, 2, { 0, 1 } },
        { "the user list, empty", {}, joined ({ a, b }), false, false, 2, { 0, 1 } },
        { "the memory import", {}, joined ({ a, b }), true, true, 2, { 0, 1 } },
        { "one sound at two programs", {}, joined ({ a, aAgain }), true, false, 1, { 0 } },
        { "one sound at two programs, past the user list's end", { other }, joined ({ b, a, aAgain }), false, false, 2, { 1, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SoundVector v;
        v.records = c.list;
        int stored;
        if (c.fromMemory)
        {
            stored = importSoundDumps (&v, c.file.data(), static_cast<int> (c.file.size()), c.append);
        }
        else
        {
            TempDir dir;
            writeFile (dir.file ("twins.ksx"), c.file);
            stored = loadSoundFile (&v, dir.file ("twins.ksx").c_str(), c.append);
        }
        EXPECT_EQ (stored, c.stored);
        EXPECT_EQ (word20s (v), c.word20);
    }
}

namespace
{
template <typename Work>
double secondsOf (Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

// Thousands of different sounds made to share one fingerprint load as fast as as many sounds that
// do not share it, whether they are loaded into the library, into the user list (past its end) or
// imported from memory, and whether they are new or there already. Each is kept.
TEST (SameSound, SoundsOfOneFingerprintCostNoMoreThanOthers)
{
    constexpr int count = 4000;
    const auto one = soundsOfOneFingerprint (count), many = soundsOfOneFingerprint (count, false);
    for (const auto& r : one)
    {
        ASSERT_EQ (fingerprintByTheBook (r), fingerprintByTheBook (one[0]));
        ASSERT_EQ (savedFingerprint (&r), savedFingerprint (&one[0]));
    }
    ASSERT_NE (savedFingerprint (&many[0]), savedFingerprint (&many[1]));
    ASSERT_NE (dumpOf (one[0]), dumpOf (one[1]));

    TempDir dir;
    const std::string oneFile = dir.file ("one.ksx"), manyFile = dir.file ("many.ksx");
    writeFile (oneFile, ksxOf (one));
    writeFile (manyFile, ksxOf (many));

    struct Case
    {
        const char* what;
        bool append, fromMemory, twice;
        int size;  // of the list afterwards
    };
    const Case cases[] = {
        { "the library", true, false, false, 28 + count },
        { "the library, the file loaded twice", true, false, true, 28 + count },
        { "the user list", false, false, false, count },
        { "the user list, the file loaded twice", false, false, true, count },
        { "the memory import", false, true, false, count },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto loadInto = [&c] (const std::string& path, const std::vector<SoundRecord>& sounds)
        {
            SoundVector v = factoryList();
            int stored = 0;
            const double seconds = secondsOf ([&]
            {
                for (int k = 0; k < (c.twice ? 2 : 1); ++k)
                {
                    if (c.fromMemory)
                    {
                        const auto bytes = ksxOf (sounds);
                        stored = importSoundDumps (&v, bytes.data(), static_cast<int> (bytes.size()), c.append);
                    }
                    else
                    {
                        stored = loadSoundFile (&v, path.c_str(), c.append);
                    }
                }
            });
            EXPECT_EQ (stored, c.append && c.twice ? 0 : count);
            EXPECT_EQ (v.size(), c.size);
            EXPECT_EQ (std::memcmp (v[v.size() - 1].w + 12, sounds.back().w + 12, (359 - 12) * sizeof (uint32_t)), 0);
            return seconds;
        };
        const double distinct = loadInto (manyFile, many), colliding = loadInto (oneFile, one);
        // Within 2x of each other on a quiet machine, with room here for a busy one: comparing each
        // sound with all the others of its fingerprint takes seconds.
        EXPECT_LT (colliding, 4 * distinct + 2.0) << "one fingerprint: " << colliding << " s, distinct: " << distinct << " s";
    }
}

// The key tells apart runs of bytes that differ in any one byte, at every place of the runs whose
// lengths the loads hash and of shorter ones, so that no file of sounds differing only there
// shares it.
TEST (SameSound, EveryByteCountsInTheHash)
{
    for (const size_t length : { size_t (1), size_t (6), size_t (7), size_t (8), size_t (13), size_t (14), size_t (15), size_t (1322), size_t (1330) })
    {
        SCOPED_TRACE (length);
        std::vector<uint8_t> bytes (length);
        for (size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<uint8_t> (i * 37 + 11);
        const uint64_t base = bytesHash (bytes.data(), length);
        for (size_t i = 0; i < length; ++i)
            for (const uint8_t flip : { uint8_t (0x01), uint8_t (0x40), uint8_t (0x80) })
            {
                bytes[i] ^= flip;
                EXPECT_NE (bytesHash (bytes.data(), length), base) << "byte " << i << " flipped by " << int (flip);
                bytes[i] ^= flip;
            }
        EXPECT_EQ (bytesHash (bytes.data(), length), base);
    }
}
