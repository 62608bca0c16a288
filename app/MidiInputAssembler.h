#pragma once
// Turns the bytes of one MIDI source, in whatever pieces they come, into whole messages. Each
// input source has its own, so that nothing one device sends can end, join or break a message
// of another. Plain C++: no allocation after construction, whatever the source sends.

#include <cstdint>

class MidiInputAssembler
{
public:
    // The longest SysEx kept; a longer one is dropped whole.
    static constexpr int maxSysexBytes = 2048;

    class Receiver
    {
    public:
        virtual ~Receiver() = default;
        // A whole message: a channel message, a system common or real-time message, or a SysEx
        // from F0 to F7.
        virtual void message (const uint8_t* bytes, int length) = 0;
        // A SysEx still open at the end of a piece: its bytes so far, from F0.
        virtual void partialSysex (const uint8_t* bytes, int length) {}
    };

    // The next piece of the source's bytes.
    void feed (const uint8_t* bytes, int length, Receiver& receiver);

    // The source went away: what it left unfinished is dropped.
    void reset();

    bool inSysex() const { return sysex != SysexState::none; }

private:
    void takeStatus (uint8_t status, Receiver& receiver);
    void takeData (uint8_t data, Receiver& receiver);

    enum class SysexState { none, keeping, dropping };

    // Channel messages keep their status for running status; system common messages clear it.
    uint8_t status = 0;
    int dataNeeded = 0;
    int dataHeld = 0;
    uint8_t message[3] = {};

    SysexState sysex = SysexState::none;
    int sysexLength = 0;
    uint8_t sysexBytes[maxSysexBytes];
};
