/*
 * Measures the sound-dump code against a plain copy, and the file loader as the list it loads into
 * grows. encodeParse turns the 28 factory sounds, in turn, into dump bytes and parses them back.
 * memcpyDump copies the same dumps unchanged as a baseline. loadDistinct and loadCrafted first
 * write a sound file to /tmp. They then time only loadSoundFile into a freshly built factory list,
 * with building and freeing that list left out of the timing.
 */
#include "sound/CcConversion.h"
#include "sound/FactorySoundSet.h"
#include "sound/SoundDump.h"
#include "sound/SoundFile.h"
#include "sound/SoundRecord.h"
#include "tests/sound/CollidingSounds.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Parses the built-in factory dumps into a new list, which every benchmark uses as its starting
// set.
SoundVector factory()
{
    SoundVector v;
    importSoundDumps (&v, factorySoundSet, factorySoundSetLength, false);
    return v;
}

void encodeParse (benchmark::State& state)
{
    const SoundVector sounds = factory();
    uint8_t dump[soundDumpLength];
    SoundRecord r;
    initSoundRecord (&r);
    size_t i = 0;
    for (auto _ : state)
    {
        // i % 28 cycles over the factory sounds, so each iteration encodes a different one of
        // them; the parsed record is reused.
        encodeSoundDump (&sounds[static_cast<int> (i++ % 28)], dump, 5);
        benchmark::DoNotOptimize (parseSoundDump (&r, dump));
        benchmark::ClobberMemory();
    }
    // Bytes counted are one dump per iteration, so throughput compares directly with memcpyDump.
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * soundDumpLength);
}
BENCHMARK (encodeParse);

void memcpyDump (benchmark::State& state)
{
    uint8_t out[soundDumpLength];
    size_t i = 0;
    for (auto _ : state)
    {
        // The factory bytes hold the dumps back to back, soundDumpLength each, so dump k starts at
        // k * soundDumpLength.
        std::memcpy (out, factorySoundSet + (i++ % 28) * soundDumpLength, soundDumpLength);
        benchmark::DoNotOptimize (out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * soundDumpLength);
}
BENCHMARK (memcpyDump);

// `count` different sounds, loaded with append into the factory list (duplicates tested throughout).
void loadDistinct (benchmark::State& state, int count)
{
    // The pid and the count keep concurrent runs and the two sizes from sharing a file.
    const std::string path = "/tmp/bench_sound-" + std::to_string (getpid()) + "-" + std::to_string (count) + ".ksx";
    {
        SoundVector many;
        many.records.reserve (static_cast<size_t> (count));
        const SoundVector base = factory();
        for (int i = 0; i < count; ++i)
        {
            SoundRecord r = base[i % 28];
            // Writing i into word 150 (24 bits hold up to 16,777,215, more than 100,000) makes
            // every copy different even though only 28 bases are cycled; for example, i = 30
            // copies base 2 with word 150 set to 30 and CC 93 set to 30.
            r.w[150] = static_cast<uint32_t> (i) & 0xFFFFFF;
            setCc (&r, 93, i & 0x7F, true);
            // The fingerprint is recomputed after the edits, so it matches the changed words.
            computeFingerprint (&r);
            many.append (r);
        }
        // A short write would make every later load fail, so the benchmark stops here instead of
        // timing a broken file.
        if (saveSoundFile (&many, path.c_str()) != count * soundDumpLength)
        {
            state.SkipWithError ("cannot write the sound file");
            return;
        }
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        // The factory list is rebuilt outside the timing, so each load starts from the same 28
        // sounds.
        SoundVector list = factory();
        state.ResumeTiming();
        const int stored = loadSoundFile (&list, path.c_str(), true);
        if (stored != count)
            state.SkipWithError ("not every sound was stored");
        benchmark::DoNotOptimize (list.records.data());
        state.PauseTiming();
        // Freeing the loaded list is also kept out of the timing.
        list = SoundVector();
        state.ResumeTiming();
    }
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * count * soundDumpLength);
    ::unlink (path.c_str());
}

void load10000 (benchmark::State& state) { loadDistinct (state, 10000); }
BENCHMARK (load10000)->Unit (benchmark::kMillisecond);

void load100000 (benchmark::State& state) { loadDistinct (state, 100000); }
// Three iterations keep the 100,000-sound case to a bounded run time.
BENCHMARK (load100000)->Unit (benchmark::kMillisecond)->Iterations (3);

// 8,000 different sounds that share one fingerprint beside 8,000 made the same way whose
// fingerprints differ, loaded into the factory list as the library (append) and as the user list
// (overwriting its 28, the rest appended): whether a sound is there already costs the same for both.
void loadCrafted (benchmark::State& state, bool collide, bool append)
{
    constexpr int count = 8000;
    // The file name differs between the colliding and the distinct set, so both can exist at once.
    const std::string path = "/tmp/bench_sound-" + std::to_string (getpid()) + (collide ? "-one" : "-many") + ".ksx";
    writeFile (path, ksxOf (soundsOfOneFingerprint (count, collide)));
    for (auto _ : state)
    {
        state.PauseTiming();
        SoundVector list = factory();
        state.ResumeTiming();
        const int stored = loadSoundFile (&list, path.c_str(), append);
        // With append, the 28 factory sounds stay and the 8,000 follow them; without it, the list
        // ends up holding exactly the 8,000.
        if (stored != count || list.size() != (append ? 28 + count : count))
            state.SkipWithError ("not every sound was stored");
        benchmark::DoNotOptimize (list.records.data());
        state.PauseTiming();
        list = SoundVector();
        state.ResumeTiming();
    }
    ::unlink (path.c_str());
}

void libraryOneFingerprint8000 (benchmark::State& state) { loadCrafted (state, true, true); }
BENCHMARK (libraryOneFingerprint8000)->Unit (benchmark::kMillisecond)->MinTime (1.0);
void libraryDistinct8000 (benchmark::State& state) { loadCrafted (state, false, true); }
BENCHMARK (libraryDistinct8000)->Unit (benchmark::kMillisecond)->MinTime (1.0);
void userListOneFingerprint8000 (benchmark::State& state) { loadCrafted (state, true, false); }
BENCHMARK (userListOneFingerprint8000)->Unit (benchmark::kMillisecond)->MinTime (1.0);
void userListDistinct8000 (benchmark::State& state) { loadCrafted (state, false, false); }
BENCHMARK (userListDistinct8000)->Unit (benchmark::kMillisecond)->MinTime (1.0);
} // namespace
