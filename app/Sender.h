#pragma once
// The one owner of the wire. Every message to the instrument, from the message thread or the MIDI
// input thread, goes into one queue and leaves from the sender's own thread, no earlier than the
// bytes before it on the same cable could have left it (31,250 baud, 10 bits a byte) and no
// earlier than the pause that the message before it asks for. Nobody else waits for the wire.
//
// Each waiting message belongs to a device (the output's identifier), not to an output index: a
// rescan that renumbers the outputs, or closes and reopens them, neither sends it elsewhere nor
// forgets the bytes still on a cable. When a device goes, what waits for it is dropped.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "app/MidiPorts.h"

// Bytes that may still change while their message waits: an edit-buffer dump follows its sound
// until the sender takes it to the port. Once taken, the bytes are on their way.
class LiveBytes
{
public:
    LiveBytes (const uint8_t* bytes, int length);
    // False once the bytes have been taken: this change did not go with them.
    bool update (const uint8_t* bytes, int length);
    // By the link's clock, when the taken bytes will have left the cable; 0 while they wait.
    int64_t offCableAt() const;

private:
    friend class Sender;
    void take (std::vector<uint8_t>& out, int64_t now, int64_t microsecondsPerByte);
    void handedOver (int64_t at, int64_t microsecondsPerByte);  // the send has returned

    mutable std::mutex lock;
    std::vector<uint8_t> bytes;
    int64_t leavesCableAt = 0;
};

struct SendOptions
{
    int gapAfterMs = 0;       // least time from this message to the next one on its device
    int delayMs = 0;          // leaves no earlier than this after it was queued
    // A newer edit-buffer dump for the device takes its place, and the Control Changes queued
    // behind it, which were meant for its sound, go with it.
    bool editBuffer = false;
    std::shared_ptr<LiveBytes> live;  // the bytes as they are when the message leaves
    bool probe = false;       // byte 3 becomes the index that the device's output has when it leaves
    // The instrument's own Control Change sent back to it: takes the place of one of its
    // controller still waiting.
    bool echo = false;
};

class Sender
{
public:
    static constexpr int maxPorts = 8;
    // The bound of the queue. Past it a Control Change takes the place of the newest waiting one of
    // its controller on its device (the instrument ends with the last value all the same); when an
    // edit-buffer dump waits behind that one, the old value is dropped and the new one goes behind
    // the dump. With none waiting, and for every other message, the message is refused.
    static constexpr int maxWaiting = 4096;
    static constexpr int64_t microsecondsPerByte = 320;

    using Options = SendOptions;

    enum Result { queued, notOpen, refused };

    Sender();
    ~Sender();  // stops: the message on its way finishes, the rest is dropped

    // The output table. A rescan takes every port out (to close them outside every lock), puts the
    // new ones in and then calls outputsReady: what waits for a device that is not open any more is
    // dropped. Meanwhile nothing is sent and nothing is dropped.
    void takeOutputs (std::unique_ptr<MidiOutPort> (&out)[maxPorts]);
    void putOutput (int index, std::unique_ptr<MidiOutPort> port);
    // `seenAt`: the last time the devices were all seen (a device gone went after it).
    void outputsReady (int64_t seenAt);
    // Every device was still there at `at`.
    void devicesSeen (int64_t at);
    bool isOpen (int index) const;
    std::string deviceAt (int index) const;  // empty when that output is not open
    int indexOf (const std::string& device) const;  // -1 when it is not open

    // Queues a message for the device now at output `index`.
    Result send (int index, const uint8_t* bytes, int length, Options options = {});

    // A soundset dump: every message queued at once for the device at `index`, or none. Refused
    // while a dump of the one before still waits, so that two never interleave.
    Result sendSoundset (int index, const std::vector<std::vector<uint8_t>>& dumps, int gapAfterMs);

    struct Soundset
    {
        int id = 0;        // 0 before the first
        int total = 0;
        int sent = 0;      // handed to the port
        int dropped = 0;   // dropped because the device went
        int cutOnWire = 0; // handed to the port, but the device went before their last byte had left
        bool onWire = false;  // a dump not yet known to have left the cable whole
        bool waiting() const { return id != 0 && sent + dropped < total; }
        bool active() const { return waiting() || onWire; }
        bool cutShort() const { return dropped + cutOnWire > 0; }
        int arrived() const { return sent - cutOnWire; }
    };
    Soundset soundset() const;

    // The window closes: nothing queued from now on is sent. Of what waits, a dump set on its way
    // keeps only its own dumps; `everything` drops all of it (the message on its way still ends).
    void close (bool everything);

    int waiting() const;           // messages in the queue
    bool idle() const;             // nothing waiting and nothing on its way
    // When the queue as it stands will have left its cables, by the link's clock; now or earlier
    // when nothing waits.
    int64_t drainedAt() const;
    // When the next waiting message may leave; INT64_MAX when nothing waits or nothing can go.
    int64_t nextDue() const;
    // Nothing on its way and nothing that may leave before `time`.
    bool nothingDueBefore (int64_t time) const;

    struct Stats
    {
        uint64_t sent = 0, droppedForGoneDevice = 0, replaced = 0, droppedWithSound = 0, merged = 0, refused = 0,
                 droppedAtClose = 0, wakeups = 0;
        size_t mostWaiting = 0;
    };
    Stats stats() const;

private:
    struct Entry
    {
        std::vector<uint8_t> bytes;
        std::string device;
        int64_t notBefore = 0;
        int64_t gapAfter = 0;
        uint64_t id = 0;
        bool editBuffer = false;
        uint64_t follows = 0;  // the edit-buffer dump whose sound a Control Change was meant for
        std::shared_ptr<LiveBytes> live;
        bool probe = false;
        bool echo = false;
        int soundset = 0;
    };
    struct Cable
    {
        int64_t freeAt = 0;    // the last byte sent has left
        int64_t gapUntil = 0;  // the pause after the last message is over
    };

    void run();
    bool openLocked (const std::string& device) const;
    int64_t dueLocked (const Entry& e) const;
    int64_t nextDueLocked() const;
    void dropLocked (const Entry& e);
    std::deque<Entry>::iterator eraseLocked (std::deque<Entry>::iterator it);
    void forgetLocked (const Entry& e);
    void pushLocked (Entry e);
    enum class Merge { none, merged, madeRoom };
    Merge mergeLocked (const std::string& device, const uint8_t* bytes, int length, bool echoesOnly);
    bool soundsetOnWireLocked() const;

    mutable std::mutex lock;
    std::condition_variable wake;      // work, outputs back, quit
    std::condition_variable sendDone;  // the message on its way has been handed over
    std::deque<Entry> queue;
    std::map<std::string, int> waitingFor;  // queued messages by device
    std::map<std::string, uint64_t> editBufferWaiting;  // its id by device; 0 = none
    std::map<std::string, Cable> cables;
    std::unique_ptr<MidiOutPort> ports[maxPorts];
    std::string ids[maxPorts];
    bool changing = false;
    bool onItsWay = false;
    bool quitting = false;
    bool closed = false;
    uint64_t nextId = 1;
    Soundset current;
    std::string soundsetDevice;
    std::vector<int64_t> soundsetOffCable;  // of each dump handed to the port
    bool soundsetSettled = false;  // the device went: what arrived is known
    int64_t devicesSeenAt = 0;
    int nextSoundsetId = 1;
    Stats counts;
    std::thread thread;
};
