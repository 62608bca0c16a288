#pragma once
// The storing rules that the loads, the memory import and the copies between the lists share:
// which sounds are already there, what a scan keeps of the dumps it finds, and where each of them
// goes in the list.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>
#include <juce_core/juce_core.h>
#include "sound/SoundDump.h"
#include "sound/SoundRecord.h"

// The dump of a sound as a save writes it (normalised, with program 0); the record is not changed.
void savedForm (const SoundRecord* record, uint8_t out[soundDumpLength]);

// A hash of `length` bytes that no file can be made to collide on: a polynomial over them, taken
// at a point drawn at random once per run. Two different runs of bytes of one length share it with
// a chance below one in 10^16, whatever they hold.
uint64_t bytesHash (const uint8_t* bytes, size_t length);

// The key of a sound in SavedSounds: the hash of its saved form. Unlike the fingerprint, which is
// linear (thousands of different sounds can be made to share one), it tells sounds apart.
uint64_t savedKey (const SoundRecord* record);

// A set of sounds as a save would write them. A sound is there when one with the same savedKey
// also has the same saved form; the forms are compared only when the keys match, so each sound
// costs the same whatever the others are.
class SavedSounds
{
public:
    // Writes the saved form of the sound that a reference names.
    using FormOf = std::function<void (size_t ref, uint8_t* out)>;
    explicit SavedSounds (FormOf formOfRef) : formOf (std::move (formOfRef)) {}

    void reserve (size_t sounds) { byKey.reserve (sounds); }
    // Adds the sound named by `ref`, whose savedKey is `key`, unless it is there already; true when
    // it was added. May throw std::bad_alloc.
    bool insert (uint64_t key, size_t ref);

private:
    FormOf formOf;
    std::unordered_multimap<uint64_t, size_t> byKey;
};

namespace soundfile
{
// Memory that a load fills at once: taken in pages of 2 MB where the system offers them, since a
// fault for each 4 KB page costs more than the load's own work on some machines.
void adviseLargePages (void* start, size_t bytes);

// A dump that the parse took, in file order.
struct FoundDump
{
    int64_t copy;           // the kept message it is read from
    uint64_t key;           // savedKey of the parsed sound
    int64_t damagedBefore;  // damaged dumps between it and the dump before it
};

// What a scan found, gathered without touching the list: the list is locked only to take it.
// What is kept grows with the sounds that differ, not with damaged dumps or copies of a sound.
class DumpCollector
{
public:
    // `places`: overwriting, the list's size when the scan begins; past it a copy of a sound that
    // the file held before is neither kept nor found, as it could not be stored.
    explicit DumpCollector (bool appending, int places = 0);
    DumpCollector (const DumpCollector&) = delete;
    DumpCollector& operator= (const DumpCollector&) = delete;

    // The first `length` bytes of `message` (at most soundDumpLength) are a message from its F0 on;
    // `ended` says whether its own F7 ended it. May throw std::bad_alloc.
    void add (const uint8_t* message, int length, bool ended);

    const uint8_t* messageOf (int64_t copy) const
    {
        const auto k = static_cast<size_t> (copy);
        return blocks[k / perBlock].get() + (k % perBlock) * soundDumpLength;
    }

    // Appending, only the first dump of each sound; else every dump the parse took up to `places`,
    // duplicates too, and the first of each sound past it.
    std::vector<FoundDump> found;
    const int places;
    int64_t damagedAtEnd = 0;  // damaged dumps after the last found one (not counted appending)
    int64_t soundsRead = 0;    // dumps the parse took, duplicates too

private:
    // In blocks of one large page each, so that what is kept grows without being copied.
    static constexpr size_t blockBytes = size_t (2) << 20;
    static constexpr size_t perBlock = blockBytes / soundDumpLength;
    struct Unmap
    {
        void operator() (uint8_t* p) const noexcept;
    };

    static uint8_t* mapBlock();
    int64_t keep (const uint8_t* padded);

    std::vector<std::unique_ptr<uint8_t, Unmap>> blocks;
    int64_t keptCount = 0;
    const bool append;
    // Appending, the savedKey of each kept message; else the bytesHash of its sound bytes.
    std::unordered_multimap<uint64_t, int64_t> kept;
    // Overwriting, the savedKey of each found dump's message.
    std::unordered_multimap<uint64_t, int64_t> foundForms;
    int64_t placesTaken = 0;  // overwriting, by found and damaged dumps
    bool isCopyOfFound (int64_t copy, const uint8_t* form);
    SoundRecord scratch, other;
};

// Dumps stored, or -2 when there is no memory for them. Everything that can fail is done before
// the first record changes, so a failure leaves the list as it was. `listLock`, when given, is held
// while the dumps go in. Overwriting, records from the collector's `places` on are kept as they are.
int storeDumps (SoundVector* list, const DumpCollector& dumps, bool append, const juce::CriticalSection* listLock);
} // namespace soundfile
