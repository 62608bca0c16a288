#include "app/MidiInputAssembler.h"

namespace
{
bool isRealTime (uint8_t b) { return b >= 0xF8; }

// Data bytes that follow a status byte; -1 for the undefined system common bytes.
int dataBytesAfter (uint8_t status)
{
    switch (status & 0xF0)
    {
        case 0xC0: case 0xD0: return 1;
        case 0xF0: break;
        default:   return 2;
    }
    switch (status)
    {
        case 0xF1: case 0xF3: return 1;
        case 0xF2:            return 2;
        case 0xF6:            return 0;
        default:              return -1;
    }
}
}

void MidiInputAssembler::feed (const uint8_t* bytes, int length, Receiver& receiver)
{
    for (int i = 0; i < length; ++i)
    {
        const uint8_t b = bytes[i];

        // Real-time bytes may come anywhere, even inside a SysEx, and change nothing around them.
        // F9 and FD are undefined: passed over.
        if (isRealTime (b))
        {
            if (b != 0xF9 && b != 0xFD)
                receiver.message (&b, 1);
            continue;
        }

        if (sysex != SysexState::none)
        {
            if (b < 0x80)
            {
                if (sysex == SysexState::keeping)
                {
                    if (sysexLength < maxSysexBytes)
                        sysexBytes[sysexLength++] = b;
                    else
                        sysex = SysexState::dropping;  // too long to keep: dropped whole
                }
                continue;
            }
            if (b == 0xF7)
            {
                if (sysex == SysexState::keeping && sysexLength < maxSysexBytes)
                {
                    sysexBytes[sysexLength++] = b;
                    receiver.message (sysexBytes, sysexLength);
                }
                sysex = SysexState::none;
                sysexLength = 0;
                continue;
            }
            // Any other status byte ends the SysEx unfinished: it is dropped.
            sysex = SysexState::none;
            sysexLength = 0;
        }

        if (b >= 0x80)
            takeStatus (b, receiver);
        else
            takeData (b, receiver);
    }

    if (sysex == SysexState::keeping)
        receiver.partialSysex (sysexBytes, sysexLength);
}

void MidiInputAssembler::takeStatus (uint8_t b, Receiver& receiver)
{
    dataHeld = 0;
    if (b == 0xF0)
    {
        status = 0;
        sysex = SysexState::keeping;
        sysexBytes[0] = b;
        sysexLength = 1;
        return;
    }

    const int needed = dataBytesAfter (b);
    if (b >= 0xF0 && needed == 0)
    {
        status = 0;
        receiver.message (&b, 1);
        return;
    }
    // An undefined status or a stray F7: what follows has no status to belong to.
    status = needed < 0 ? 0 : b;
    dataNeeded = needed;
    message[0] = b;
}

void MidiInputAssembler::takeData (uint8_t b, Receiver& receiver)
{
    if (status == 0)
        return;  // no status to belong to: passed over
    message[1 + dataHeld++] = b;
    if (dataHeld < dataNeeded)
        return;
    receiver.message (message, 1 + dataNeeded);
    dataHeld = 0;
    // Running status: further data bytes repeat a channel message, never a system common one.
    if (status >= 0xF0)
        status = 0;
}

void MidiInputAssembler::reset()
{
    status = 0;
    dataHeld = 0;
    sysex = SysexState::none;
    sysexLength = 0;
}
