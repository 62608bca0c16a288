// The bytes of two sources, in pieces and interleaved as a sequencer hands them over, become each
// source's own messages by the MIDI standard's rules: a status byte begins a message, data bytes
// without one repeat the last channel status (running status), a system common message clears
// it, real-time bytes stand alone wherever they come, and a SysEx runs from F0 to F7, ended
// unfinished by any other status byte.

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>
#include "app/MidiInputAssembler.h"

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes hex (const std::string& text)
{
    Bytes b;
    std::istringstream in (text);
    std::string h;
    while (in >> h)
        b.push_back (static_cast<uint8_t> (std::stoi (h, nullptr, 16)));
    return b;
}

std::string text (const Bytes& b)
{
    std::string s;
    char two[4];
    for (auto v : b)
    {
        std::snprintf (two, sizeof (two), "%02X", v);
        s += (s.empty() ? "" : " ") + std::string (two);
    }
    return s;
}

struct Recorder : MidiInputAssembler::Receiver
{
    std::vector<std::string> messages;
    std::vector<int> partials;  // bytes so far at each piece that left a SysEx open
    void message (const uint8_t* bytes, int length) override { messages.push_back (text (Bytes (bytes, bytes + length))); }
    void partialSysex (const uint8_t* bytes, int length) override
    {
        EXPECT_EQ (bytes[0], 0xF0);
        partials.push_back (length);
    }
};

// One source, as the input holds it: its own assembler and what it delivered.
struct Source
{
    MidiInputAssembler assembler;
    Recorder got;
};

// 'A' or 'B' feeds that source the piece; 'a' or 'b' unplugs it (the piece is ignored).
struct Step
{
    char source;
    const char* bytes;
};

struct Case
{
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> fromA, fromB;
};

// A short dump of the instrument's: F0 7D 2B, device 0, command 10, data, F7.
const std::vector<Case> cases = {
    { "two SysEx from two sources, their pieces interleaved",
      { { 'A', "F0 7D 2B 00 10 01" }, { 'B', "F0 7D 2B 00 10 41" }, { 'A', "02 03" }, { 'B', "42 43 F7" }, { 'A', "04 F7" } },
      { "F0 7D 2B 00 10 01 02 03 04 F7" },
      { "F0 7D 2B 00 10 41 42 43 F7" } },
    { "a note from another source between two pieces",
      { { 'A', "F0 7D 2B 00 10 01 02" }, { 'B', "90 3C 64" }, { 'B', "80 3C 00" }, { 'A', "03 F7" } },
      { "F0 7D 2B 00 10 01 02 03 F7" },
      { "90 3C 64", "80 3C 00" } },
    { "a note from the same source ends its SysEx unfinished",
      { { 'A', "F0 7D 2B 00 10 01 02" }, { 'A', "90 3C 64" }, { 'A', "03 F7" } },
      { "90 3C 64" },
      {} },
    { "running status across pieces",
      { { 'A', "90 3C" }, { 'A', "64 3E" }, { 'A', "64" }, { 'A', "3C 00" } },
      { "90 3C 64", "90 3E 64", "90 3C 00" },
      {} },
    { "running status across pieces, another source's message between them",
      { { 'A', "B0 07" }, { 'B', "C0 05" }, { 'A', "64 0A" }, { 'B', "06" }, { 'A', "40" } },
      { "B0 07 64", "B0 0A 40" },
      { "C0 05", "C0 06" } },
    { "real-time bytes inside a SysEx stand alone and leave it whole",
      { { 'A', "F0 7D 2B 00 10 01" }, { 'A', "FE" }, { 'A', "02 F8 03" }, { 'A', "FA FB FC FF 04 F7" } },
      { "FE", "F8", "FA", "FB", "FC", "FF", "F0 7D 2B 00 10 01 02 03 04 F7" },
      {} },
    { "a real-time byte inside a channel message",
      { { 'A', "90 3C F8 64" }, { 'A', "3E FE" }, { 'A', "64" } },
      { "F8", "90 3C 64", "FE", "90 3E 64" },
      {} },
    { "the undefined real-time bytes F9 and FD are passed over",
      { { 'A', "F0 01 F9 02 FD F7" }, { 'A', "90 F9 3C 64" } },
      { "F0 01 02 F7", "90 3C 64" },
      {} },
    { "a system common message clears running status",
      { { 'A', "90 3C 64" }, { 'A', "F6" }, { 'A', "3E 64" }, { 'A', "F3 05 3E 64" }, { 'A', "F2 01 02 03" } },
      { "90 3C 64", "F6", "F3 05", "F2 01 02" },
      {} },
    { "a SysEx clears running status",
      { { 'A', "90 3C 64 F0 01 F7 3E 64" } },
      { "90 3C 64", "F0 01 F7" },
      {} },
    { "data with no status, a stray F7 and the undefined F4 and F5 are passed over",
      { { 'A', "3C 64 F7 01 F4 02 F5 03" }, { 'A', "C1 05" } },
      { "C1 05" },
      {} },
    { "a SysEx ended by F0 is dropped, the new one kept",
      { { 'A', "F0 7D 2B 00 10 01" }, { 'A', "F0 7D 2B 00 10 02 F7" } },
      { "F0 7D 2B 00 10 02 F7" },
      {} },
    { "a source that goes away in the middle of a SysEx: its part is dropped",
      { { 'A', "F0 7D 2B 00 10 01 02" }, { 'B', "F0 7D 2B 00 12 41" }, { 'a', "" }, { 'A', "03 F7" }, { 'B', "F7" },
        { 'A', "F0 7D 2B 00 10 05 F7" } },
      { "F0 7D 2B 00 10 05 F7" },
      { "F0 7D 2B 00 12 41 F7" } },
    { "a source that goes away in the middle of a channel message",
      { { 'A', "90 3C" }, { 'a', "" }, { 'A', "64" }, { 'A', "80 3C 00" } },
      { "80 3C 00" },
      {} },
};

TEST (MidiInputAssembler, InterleavedSourcesByTheStandardsRules)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Source a, b;
        for (const auto& s : c.steps)
        {
            Source& src = (s.source == 'A' || s.source == 'a') ? a : b;
            if (s.source == 'a' || s.source == 'b')
            {
                src.assembler.reset();
                continue;
            }
            const Bytes piece = hex (s.bytes);
            src.assembler.feed (piece.data(), static_cast<int> (piece.size()), src.got);
        }
        EXPECT_EQ (a.got.messages, c.fromA);
        EXPECT_EQ (b.got.messages, c.fromB);
    }
}

// The same messages whatever the pieces: every split of one source's stream into two pieces.
TEST (MidiInputAssembler, AnySplitGivesTheSameMessages)
{
    const Bytes stream = hex ("90 3C 64 3E 64 F0 7D 2B 00 10 01 FE 02 F7 B0 07 F8 64 F6 C2 05 06");
    const std::vector<std::string> expected = { "90 3C 64", "90 3E 64", "FE", "F0 7D 2B 00 10 01 02 F7",
                                                "F8", "B0 07 64", "F6", "C2 05", "C2 06" };
    for (size_t cut = 0; cut <= stream.size(); ++cut)
    {
        SCOPED_TRACE ("cut at " + std::to_string (cut));
        Source s;
        s.assembler.feed (stream.data(), static_cast<int> (cut), s.got);
        s.assembler.feed (stream.data() + cut, static_cast<int> (stream.size() - cut), s.got);
        EXPECT_EQ (s.got.messages, expected);
    }
}

// A SysEx of 2048 bytes in all is kept; one of 2049 or more is dropped whole, and the source's
// next message comes through. An endless one never reaches the other source.
TEST (MidiInputAssembler, SysexLongerThanTheBufferIsDroppedWhole)
{
    auto sysexOf = [] (int total) {
        Bytes m (static_cast<size_t> (total), 0x11);
        m.front() = 0xF0;
        m.back() = 0xF7;
        return m;
    };
    struct Row { int total; bool kept; };
    for (const Row row : { Row { 2047, true }, Row { 2048, true }, Row { 2049, false }, Row { 5000, false } })
    {
        SCOPED_TRACE (row.total);
        Source s;
        const Bytes m = sysexOf (row.total);
        // In the pieces of 256 bytes that a USB-MIDI interface hands over.
        for (size_t at = 0; at < m.size(); at += 256)
            s.assembler.feed (m.data() + at, static_cast<int> (std::min<size_t> (256, m.size() - at)), s.got);
        const Bytes next = hex ("F0 7D 2B 00 12 01 F7 B0 07 64");
        s.assembler.feed (next.data(), static_cast<int> (next.size()), s.got);
        std::vector<std::string> expected;
        if (row.kept)
            expected.push_back (text (m));
        expected.push_back ("F0 7D 2B 00 12 01 F7");
        expected.push_back ("B0 07 64");
        EXPECT_EQ (s.got.messages, expected);
    }

    Source endless, other;
    const Bytes start = hex ("F0 7D 2B 00 10");
    endless.assembler.feed (start.data(), static_cast<int> (start.size()), endless.got);
    const Bytes junk (4096, 0x22);
    const Bytes dump = hex ("F0 7D 2B 00 10 05 F7");
    for (int i = 0; i < 256; ++i)  // 1 MB
    {
        endless.assembler.feed (junk.data(), static_cast<int> (junk.size()), endless.got);
        if (i % 64 == 0)
            other.assembler.feed (dump.data(), static_cast<int> (dump.size()), other.got);
    }
    EXPECT_TRUE (endless.got.messages.empty());
    EXPECT_EQ (other.got.messages, std::vector<std::string> (4, "F0 7D 2B 00 10 05 F7"));
}

// Each piece that leaves a kept SysEx open reports its bytes so far; a SysEx being dropped for
// its length reports nothing more.
TEST (MidiInputAssembler, PartialSysexAtTheEndOfEachPiece)
{
    Source s;
    for (const char* piece : { "F0 7D 2B", "00 10 01", "FE", "02 F7", "90 3C 64" })
    {
        const Bytes b = hex (piece);
        s.assembler.feed (b.data(), static_cast<int> (b.size()), s.got);
    }
    EXPECT_EQ (s.got.partials, (std::vector<int> { 3, 6, 6 }));
    EXPECT_FALSE (s.assembler.inSysex());

    Source longOne;
    Bytes big (3000, 0x33);
    big[0] = 0xF0;
    for (size_t at = 0; at < big.size(); at += 1000)
        longOne.assembler.feed (big.data() + at, 1000, longOne.got);
    EXPECT_EQ (longOne.got.partials, (std::vector<int> { 1000, 2000 }));
}
} // namespace
