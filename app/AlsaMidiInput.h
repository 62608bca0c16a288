#pragma once
// The program's own input from the ALSA sequencer: one client with one port, subscribed to each
// open source, and each source's bytes made into messages on their own, so that what one device
// sends never ends, joins or breaks a message of another (JUCE's backend joins every input's
// SysEx pieces in one parser). One thread reads the port while any source is open; it never
// waits for the message thread.

#include <memory>
#include "app/MidiPorts.h"

// The source at sequencer address client:port, delivering whole messages to `callback` (and a
// SysEx's pieces so far to its partial-SysEx callback) once started. Null when the sequencer or
// the source cannot be reached.
std::unique_ptr<MidiInPort> openAlsaMidiInput (int client, int port, juce::MidiInputCallback* callback);
