/*
 * Starts, watches and stops child processes and measures time for them. Subprocess keeps one
 * child's pid and its last wait status: start forks and execs it, running reaps it without
 * blocking, and stop, kill and waitGone build on running, polling every 10 ms until the child is
 * gone or the time limit passes. runCommand runs a command to its end on its own pipe and gives
 * its exit status, using monotonicUs for its limit.
 */
#include "tests/alsa/InstrumentLogic.h"

#include <cstdio>
#include <cstring>
#include "sound/CcConversion.h"
#include "sound/FactorySoundSet.h"
#include "sound/SoundDump.h"

int kestraneCommand (const MidiBytes& m)
{
    // Needs the F0 7D 2B header, a closing F7 and at least six bytes: F0 7D 2B 00 7A F7 gives
    // 0x7A, and the same bytes without the F7 give -1.
    if (m.size() < 6 || m[0] != 0xF0 || m[1] != 0x7D || m[2] != 0x2B || m.back() != 0xF7)
        return -1;
    return m[4];
}

InstrumentLogic::InstrumentLogic()
{
    setVariant (0);

    global = { 0xF0, 0x7D, 0x2B, 0x00, 0x12, 0x43, 0x3E, static_cast<uint8_t> (channel), 0x7F, 0x01, 0x02,
               0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF7 };
    unsigned sum = 0;
    for (int i = 1; i <= 19; ++i)
        sum += global[static_cast<size_t> (i)];
    // Makes bytes 1..19 and byte 21 sum to 0 modulo 128. The bytes above sum to 450, and 450 mod
    // 128 is 66, so byte 21 is 62 (0x3E).
    global[21] = static_cast<uint8_t> ((0u - sum) & 0x7F);
}

void InstrumentLogic::setVariant (int variant)
{
    // Program p is factory sound 27 - p under a name of its own, with its first Model knob
    // moved, so that no program matches the editor's own sound at that place.
    sounds.clear();
    for (int p = 0; p < 28; ++p)
    {
        SoundRecord r;
        initSoundRecord (&r);
        parseSoundDump (&r, factorySoundSet + (27 - p) * soundDumpLength);
        char name[32];
        std::snprintf (name, sizeof (name), "K%02d %.14s", p, r.nameText());
        // Each variant adds 29 to the value: program 5 holds 45 in variant 0 and 74 in variant 1.
        setCc (&r, 32, (40 + p + 29 * variant) & 0x7F, true);
        setSoundName (&r, name);
        MidiBytes dump (soundDumpLength);
        encodeSoundDump (&r, dump.data(), static_cast<uint8_t> (p));
        sounds.push_back (dump);
    }
}

std::vector<MidiBytes> InstrumentLogic::answer (const MidiBytes& m) const
{
    switch (kestraneCommand (m))
    {
        case kestrane::probe:
            // Only a probe of exactly six bytes is answered, and its byte 3 comes back unchanged.
            if (m.size() != 6)
                return {};
            return { { 0xF0, 0x7D, 0x2B, m[3], kestrane::probeAnswer, 0xF7 } };
        case kestrane::globalRequest:
            return { global };
        case kestrane::soundRequest:
            return sounds;
        default:
            return {};
    }
}

MidiBytes InstrumentLogic::programChange (int program)
{
    return { static_cast<uint8_t> (0xC0 | channel), static_cast<uint8_t> (program & 0x7F) };
}

MidiBytes InstrumentLogic::controlChange (int cc, int value)
{
    return { static_cast<uint8_t> (0xB0 | channel), static_cast<uint8_t> (cc & 0x7F),
             static_cast<uint8_t> (value & 0x7F) };
}
