/*
 * Reads sound dumps from a byte buffer or a file and writes a list of sounds back out as one dump
 * per record. importSoundDumps and loadSoundFile both feed every message they find to a
 * DumpCollector, then hand it to storeDumps, which overwrites or appends records in the list.
 * Results are the number of sounds stored, -2 when memory or storing fails, or -1 for an empty
 * save, and a FileProblem, when asked for, tells why.
 */
#include "sound/SoundFile.h"
#include "sound/ByteReader.h"
#include "sound/CcConversion.h"
#include "sound/KsxScan.h"
#include "sound/SoundDump.h"
#include "sound/StoringRules.h"

#include <cerrno>
#include <sys/stat.h>
#include <vector>

using namespace soundfile;

int importSoundDumps (SoundVector* list, const uint8_t* data, int length, bool append)
{
    // The list is changed only by storeDumps, after the whole scan, so a bad_alloc during the scan
    // leaves it as it was.
    DumpCollector dumps (append, list->size());
    try
    {
        int pos = 0;
        while (pos < length)
        {
            if (data[pos] != 0xF0)
            {
                ++pos;
                continue;
            }
            if (pos + 1 >= length)
                break;
            if (data[pos + 1] != 0x7D)
            {
                // The dumps before it are stored all the same.
                return storeDumps (list, dumps, append, nullptr) < 0 ? -2 : 0;
            }
            int end = -1;
            // The F7 must fall both within one dump's length of the F0 and inside the buffer: with
            // ten bytes left from pos (length - 1 - pos = 9) and a longer dump length, k runs from
            // 5 to 9.
            const int last = length - 1 - pos < soundDumpLength - 1 ? length - 1 - pos : soundDumpLength - 1;
            for (int k = 5; k <= last; ++k)
            {
                if (data[pos + k] == 0xF7)
                {
                    end = pos + k;
                    break;
                }
            }
            // With no F7 in reach, only this F0 is skipped, so a later F0 inside those bytes may
            // still start a dump.
            if (end < 0)
            {
                ++pos;
                continue;
            }
            dumps.add (data + pos, end - pos + 1, true);
            // pos lands on the F7, which the next pass steps over as a byte that is not F0.
            pos = end;
        }
    }
    catch (const std::bad_alloc&)
    {
        return -2;
    }
    return storeDumps (list, dumps, append, nullptr);
}

FileProblem fileProblemOf (int error)
{
    switch (error)
    {
        case 0: return FileProblem::none;
        case EROFS: return FileProblem::readOnly;
        case ENOSPC: case EDQUOT: case EFBIG: return FileProblem::diskFull;
        case EISDIR: return FileProblem::isFolder;
        case ENOENT: case ENOTDIR: return FileProblem::notFound;
        case EACCES: case EPERM: return FileProblem::noPermission;
        case ENOMEM: return FileProblem::noMemory;
        // Zero means no problem, and any errno not listed counts as a disk error.
        default: return FileProblem::diskError;
    }
}

int loadSoundFile (SoundVector* list, const char* path, bool append, const juce::CriticalSection* listLock,
                   FileProblem* problem)
{
    FileProblem why = FileProblem::none;
    // Each return goes through done, which copies why into problem when a pointer is given.
    const auto done = [&why, problem] (int result)
    {
        if (problem != nullptr)
            *problem = why;
        return result;
    };
    // Only the thread that loads changes the list's size; the lock guards its records.
    DumpCollector dumps (append, list->size());
    {
        const ReadOnlyFile file (path);
        struct stat info {};
        // Only a regular file has an end; a link to one is followed by the open.
        if (file.fd < 0 || ::fstat (file.fd, &info) != 0)
            return why = fileProblemOf (errno), done (-2);
        if (! S_ISREG (info.st_mode))
            return why = S_ISDIR (info.st_mode) ? FileProblem::isFolder : FileProblem::notRegular, done (-2);
        try
        {
            ByteReader in (file.fd, static_cast<long long> (info.st_size));
            scanFile (in, dumps);
            // A read error still stores the dumps found before it, and why stays unreadable
            // instead of becoming noSound.
            if (in.readError() != 0)
                why = FileProblem::unreadable;
        }
        catch (const std::bad_alloc&)
        {
            return why = FileProblem::noMemory, done (-2);
        }
    }
    if (dumps.soundsRead == 0 && why == FileProblem::none)
        why = FileProblem::noSound;
    const int stored = storeDumps (list, dumps, append, listLock);
    // In the code shown, storeDumps fails only on a bad_alloc, so a negative result is reported as
    // noMemory.
    if (stored < 0)
        why = FileProblem::noMemory;
    return done (stored);
}

std::vector<uint8_t> encodeSoundFile (SoundVector* list)
{
    const int n = list->size();
    std::vector<uint8_t> bytes (static_cast<size_t> (n) * soundDumpLength);
    for (int i = 0; i < n; ++i)
    {
        SoundRecord& r = (*list)[i];
        // Records are normalised in place, and given a fingerprint when their first two words are
        // zero, so a save changes the list too; record 130 is written with program number 130 &
        // 0x7F = 2.
        normaliseSound (&r);
        if (r.w[0] == 0 && r.w[1] == 0)
            computeFingerprint (&r);
        encodeSoundDump (&r, bytes.data() + static_cast<size_t> (i) * soundDumpLength, static_cast<uint8_t> (i & 0x7F));
    }
    return bytes;
}

int saveSoundFile (SoundVector* list, const char* path, FileProblem* problem)
{
    // An empty list writes nothing and leaves problem untouched.
    if (list->size() == 0)
        return -1;
    std::vector<uint8_t> bytes;
    try
    {
        bytes = encodeSoundFile (list);
    }
    catch (const std::bad_alloc&)
    {
        if (problem != nullptr)
            *problem = FileProblem::noMemory;
        return -2;
    }
    return writeSoundFile (bytes, path, problem);
}
