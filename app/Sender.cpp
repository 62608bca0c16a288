/*
 * Queues MIDI messages and soundset dumps for output ports and sends them from one background
 * thread, pacing each device's cable by the bytes it carries and by any requested gap. Callers on
 * other threads add entries through send and sendSoundset; run takes the first waiting entry of
 * each device, sends whichever is due soonest with the lock released, and records when that cable
 * is free again. Outputs are swapped through takeOutputs, putOutput and outputsReady, in that
 * order, and nothing is sent in between. Functions ending in Locked expect lock to be held by
 * their caller. LiveBytes lets a message's bytes change until the moment it is taken for sending.
 */
#include "app/Sender.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include "app/Pause.h"

namespace
{
// Stands for no due time: nextDueLocked returns it while outputs are changing or the queue is
// empty.
constexpr int64_t never = std::numeric_limits<int64_t>::max();

// Only three-byte messages with a status from B0 to BF count; only these are merged, echoed or
// tied to a waiting edit-buffer dump.
bool isControlChange (const uint8_t* bytes, int length)
{
    return length == 3 && (bytes[0] & 0xF0) == 0xB0;
}
}

LiveBytes::LiveBytes (const uint8_t* b, int length) : bytes (b, b + length) {}

bool LiveBytes::update (const uint8_t* b, int length)
{
    std::lock_guard<std::mutex> g (lock);
    // After take has run, leavesCableAt is nonzero and the sent bytes are final, so the change is
    // refused and the caller learns it came too late.
    if (leavesCableAt != 0)
        return false;
    bytes.assign (b, b + length);
    return true;
}

int64_t LiveBytes::offCableAt() const
{
    std::lock_guard<std::mutex> g (lock);
    return leavesCableAt;
}

void LiveBytes::take (std::vector<uint8_t>& out, int64_t now, int64_t microsecondsPerByte)
{
    std::lock_guard<std::mutex> g (lock);
    out = bytes;
    // For example, 10 bytes taken at now 1000 with 320 microseconds per byte leave at 4200. The
    // floor of 1 keeps the value nonzero, so update refuses even when now is 0.
    leavesCableAt = std::max<int64_t> (now + static_cast<int64_t> (bytes.size()) * microsecondsPerByte, 1);
}

void LiveBytes::handedOver (int64_t at, int64_t microsecondsPerByte)
{
    std::lock_guard<std::mutex> g (lock);
    // Only ever moves the time later: the send may have ended after the estimate made in take.
    leavesCableAt = std::max<int64_t> (leavesCableAt, at + static_cast<int64_t> (bytes.size()) * microsecondsPerByte);
}

//==============================================================================
Sender::Sender() : thread ([this] { run(); }) {}

Sender::~Sender()
{
    {
        std::lock_guard<std::mutex> g (lock);
        // Set under the lock so that run cannot miss it between checking quitting and starting its
        // wait.
        quitting = true;
    }
    wake.notify_all();
    thread.join();
}

//==============================================================================
void Sender::takeOutputs (std::unique_ptr<MidiOutPort> (&out)[maxPorts])
{
    std::unique_lock<std::mutex> l (lock);
    // A port is never closed under a send.
    sendDone.wait (l, [this] { return ! onItsWay; });
    // Until outputsReady clears this, run sends nothing and nextDueLocked reports never; the queue
    // itself is kept.
    changing = true;
    for (int i = 0; i < maxPorts; ++i)
    {
        out[i] = std::move (ports[i]);
        ids[i].clear();
    }
}

void Sender::putOutput (int index, std::unique_ptr<MidiOutPort> port)
{
    if (index < 0 || index >= maxPorts || port == nullptr)
        return;
    std::lock_guard<std::mutex> g (lock);
    // A device is matched by its identifier among the non-null ports, so the identifier and the
    // port are always set together.
    ids[index] = port->identifier();
    ports[index] = std::move (port);
}

void Sender::outputsReady (int64_t seenAt)
{
    {
        std::lock_guard<std::mutex> g (lock);
        changing = false;
        // Never replayed into a device that comes back later on its own.
        for (auto it = queue.begin(); it != queue.end();)
        {
            // Entries whose device is open again stay in place; the rest are counted as dropped,
            // including toward the current soundset.
            if (openLocked (it->device))
            {
                ++it;
                continue;
            }
            dropLocked (*it);
            it = eraseLocked (it);
        }
        // The device went some time after it was last seen: only a dump that had left the cable
        // by then surely arrived whole.
        if (current.id != 0 && ! soundsetSettled)
        {
            if (! openLocked (soundsetDevice))
            {
                // Counts the dumps still leaving the cable after seenAt. Off-cable times 100, 200
                // and 300 with seenAt 250 give a count of 1.
                current.cutOnWire = static_cast<int> (std::count_if (soundsetOffCable.begin(), soundsetOffCable.end(),
                                                                     [seenAt] (int64_t t) { return t > seenAt; }));
                soundsetSettled = true;
            }
            else
                devicesSeenAt = std::max (devicesSeenAt, clockMicroseconds());
        }
    }
    wake.notify_all();
}

void Sender::devicesSeen (int64_t at)
{
    std::lock_guard<std::mutex> g (lock);
    devicesSeenAt = std::max (devicesSeenAt, at);
}

bool Sender::isOpen (int index) const
{
    if (index < 0 || index >= maxPorts)
        return false;
    std::lock_guard<std::mutex> g (lock);
    return ports[index] != nullptr;
}

std::string Sender::deviceAt (int index) const
{
    if (index < 0 || index >= maxPorts)
        return {};
    std::lock_guard<std::mutex> g (lock);
    return ports[index] != nullptr ? ids[index] : std::string();
}

int Sender::indexOf (const std::string& device) const
{
    std::lock_guard<std::mutex> g (lock);
    for (int i = 0; i < maxPorts; ++i)
        if (ports[i] != nullptr && ids[i] == device)
            return i;
    return -1;
}

bool Sender::openLocked (const std::string& device) const
{
    for (int i = 0; i < maxPorts; ++i)
        if (ports[i] != nullptr && ids[i] == device)
            return true;
    return false;
}

//==============================================================================
Sender::Result Sender::send (int index, const uint8_t* bytes, int length, Options options)
{
    // Bad arguments are reported as notOpen, just like an output with no port.
    if (index < 0 || index >= maxPorts || bytes == nullptr || length <= 0)
        return notOpen;
    const bool cc = isControlChange (bytes, length);
    // Behind another message for its device it cannot go sooner than that one: the sender, which
    // waits for the first, need not wake for it.
    bool wakeSender = true;
    {
        std::lock_guard<std::mutex> g (lock);
        if (ports[index] == nullptr)
            return notOpen;
        if (closed)
        {
            ++counts.refused;
            return refused;
        }
        const std::string& device = ids[index];

        if (options.echo && cc)
        {
            // A newer sound's dump waits: it carries the value and replaces the edit buffer anyway.
            if (editBufferWaiting[device] != 0)
                return queued;
            // Only rewrites an earlier echo of the same controller that is not ahead of a waiting
            // dump.
            if (mergeLocked (device, bytes, length, true) == Merge::merged)
                return queued;
        }

        bool replaced = false;
        if (options.editBuffer)
        {
            // The newest wins; it goes to the end. The one it replaces never reaches the
            // instrument, and neither do the Control Changes turned on its sound meanwhile.
            if (const uint64_t old = editBufferWaiting[device]; old != 0)
            {
                for (auto it = queue.begin(); it != queue.end();)
                {
                    if (it->id == old)
                        ++counts.replaced;
                    else if (it->follows == old)
                        ++counts.droppedWithSound;
                    else
                    {
                        ++it;
                        continue;
                    }
                    it = eraseLocked (it);
                }
                replaced = true;
            }
        }
        // The sender needs waking only when this entry may be the first for its device, or when
        // removing the old dump changed which entry is first.
        wakeSender = replaced || waitingFor[device] == 0;

        // With the queue full, a Control Change can still take an existing slot (merged) or free
        // one ahead of a dump (madeRoom) and then be pushed. Anything else is refused.
        if (static_cast<int> (queue.size()) >= maxWaiting)
        {
            const Merge m = cc ? mergeLocked (device, bytes, length, false) : Merge::none;
            if (m == Merge::merged)
                return queued;
            if (m == Merge::none)
            {
                ++counts.refused;
                return refused;
            }
        }

        Entry e;
        e.bytes.assign (bytes, bytes + length);
        e.device = device;
        // A notBefore of 0 sets no time of its own; only the cable decides when the entry goes.
        e.notBefore = options.delayMs > 0 ? clockMicroseconds() + options.delayMs * int64_t (1000) : 0;
        e.gapAfter = options.gapAfterMs * int64_t (1000);
        e.editBuffer = options.editBuffer;
        e.live = std::move (options.live);
        e.probe = options.probe;
        e.echo = options.echo && cc;
        // Ties a plain Control Change to the dump waiting for its device, so that both are dropped
        // if that dump is replaced.
        if (cc && ! e.editBuffer && ! e.echo)
            e.follows = editBufferWaiting[device];
        pushLocked (std::move (e));
    }
    if (wakeSender)
        wake.notify_all();
    return queued;
}

void Sender::pushLocked (Entry e)
{
    e.id = nextId++;
    // waitingFor counts the queued entries of each device; send and run read it to know whether a
    // device has entries waiting.
    ++waitingFor[e.device];
    if (e.editBuffer)
        editBufferWaiting[e.device] = e.id;
    queue.push_back (std::move (e));
    counts.mostWaiting = std::max (counts.mostWaiting, queue.size());
}

void Sender::forgetLocked (const Entry& e)
{
    // Must run for every entry that leaves the queue. The edit-buffer mark is cleared only if it
    // still names this entry and not a newer one.
    --waitingFor[e.device];
    if (e.editBuffer && editBufferWaiting[e.device] == e.id)
        editBufferWaiting[e.device] = 0;
}

std::deque<Sender::Entry>::iterator Sender::eraseLocked (std::deque<Entry>::iterator it)
{
    forgetLocked (*it);
    return queue.erase (it);
}

// The newest waiting value of the controller takes the new one. Ahead of a waiting edit-buffer
// dump it would be overwritten by it: that one is dropped and the new value goes to the end.
Sender::Merge Sender::mergeLocked (const std::string& device, const uint8_t* bytes, int length, bool echoesOnly)
{
    bool behindDump = false;
    // Walks from newest to oldest, so the first match is the newest waiting value.
    for (auto it = queue.rbegin(); it != queue.rend(); ++it)
    {
        if (it->device != device)
            continue;
        if (it->editBuffer)
        {
            // For echoes, a dump ends the search: everything older is ahead of the dump and would
            // be overwritten by it.
            if (echoesOnly)
                return Merge::none;
            behindDump = true;
            continue;
        }
        // A match needs the same status byte, meaning the same type and channel, and the same
        // controller number.
        if ((echoesOnly && ! it->echo) || ! isControlChange (it->bytes.data(), static_cast<int> (it->bytes.size()))
            || it->bytes[0] != bytes[0] || it->bytes[1] != bytes[1])
            continue;
        ++counts.merged;
        if (behindDump)
        {
            // std::next(it).base() is the forward iterator to the same element. Dropping this
            // older value lets send push the new one behind the dump.
            eraseLocked (std::next (it).base());
            return Merge::madeRoom;
        }
        it->bytes.assign (bytes, bytes + length);
        return Merge::merged;
    }
    return Merge::none;
}

Sender::Result Sender::sendSoundset (int index, const std::vector<std::vector<uint8_t>>& dumps, int gapAfterMs)
{
    if (index < 0 || index >= maxPorts || dumps.empty())
        return notOpen;
    {
        std::lock_guard<std::mutex> g (lock);
        if (ports[index] == nullptr)
            return notOpen;
        // A new set is refused while the last one still has dumps neither sent nor dropped, or
        // when all its dumps would not fit in the queue.
        if (closed || current.sent + current.dropped < current.total || queue.size() + dumps.size() > static_cast<size_t> (maxWaiting))
        {
            ++counts.refused;
            return refused;
        }
        // Starts fresh: counts, off-cable times and the settled flag all describe only this set.
        current = {};
        current.id = nextSoundsetId++;
        current.total = static_cast<int> (dumps.size());
        soundsetDevice = ids[index];
        soundsetOffCable.clear();
        soundsetSettled = false;
        for (const auto& d : dumps)
        {
            Entry e;
            e.bytes = d;
            e.device = ids[index];
            e.gapAfter = gapAfterMs * int64_t (1000);
            e.soundset = current.id;
            pushLocked (std::move (e));
        }
    }
    wake.notify_all();
    return queued;
}

void Sender::dropLocked (const Entry& e)
{
    ++counts.droppedForGoneDevice;
    if (e.soundset != 0 && e.soundset == current.id)
        ++current.dropped;
}

void Sender::close (bool everything)
{
    std::lock_guard<std::mutex> g (lock);
    closed = true;
    const bool dumpSetOnItsWay = current.id != 0 && current.sent + current.dropped < current.total;
    for (auto it = queue.begin(); it != queue.end();)
    {
        // Without everything, only the unfinished current soundset is kept and all else goes; with
        // no set unfinished, nothing is dropped.
        if (! everything && (! dumpSetOnItsWay || it->soundset == current.id))
        {
            ++it;
            continue;
        }
        ++counts.droppedAtClose;
        if (it->soundset != 0 && it->soundset == current.id)
            ++current.dropped;
        it = eraseLocked (it);
    }
}

//==============================================================================
Sender::Soundset Sender::soundset() const
{
    std::lock_guard<std::mutex> g (lock);
    Soundset s = current;
    s.onWire = soundsetOnWireLocked();
    return s;
}

bool Sender::soundsetOnWireLocked() const
{
    // True while the last sent dump leaves the cable later than the devices were last seen, so it
    // has not yet been confirmed as arrived.
    return current.id != 0 && ! soundsetSettled && ! soundsetOffCable.empty() && soundsetOffCable.back() > devicesSeenAt;
}


int Sender::waiting() const
{
    std::lock_guard<std::mutex> g (lock);
    return static_cast<int> (queue.size());
}

bool Sender::idle() const
{
    std::lock_guard<std::mutex> g (lock);
    return queue.empty() && ! onItsWay;
}

int64_t Sender::dueLocked (const Entry& e) const
{
    // The later of the entry's own delay, its cable being free and its gap being over. A device
    // with no cable entry yet waits only for notBefore.
    int64_t due = e.notBefore;
    auto c = cables.find (e.device);
    if (c != cables.end())
        due = std::max ({ due, c->second.freeAt, c->second.gapUntil });
    return due;
}

int64_t Sender::drainedAt() const
{
    std::lock_guard<std::mutex> g (lock);
    const int64_t now = clockMicroseconds();
    // Replays the queue on a copy of the cables, just as run would send it, without changing
    // anything.
    std::map<std::string, Cable> ahead (cables);
    int64_t last = now;
    for (const auto& e : queue)
    {
        auto& c = ahead[e.device];
        const int64_t at = std::max ({ now, e.notBefore, c.freeAt, c.gapUntil });
        c.freeAt = at + static_cast<int64_t> (e.bytes.size()) * microsecondsPerByte;
        c.gapUntil = at + e.gapAfter;
    }
    for (const auto& c : ahead)
        last = std::max (last, c.second.freeAt);
    return last;
}

int64_t Sender::nextDue() const
{
    std::lock_guard<std::mutex> g (lock);
    return nextDueLocked();
}

bool Sender::nothingDueBefore (int64_t time) const
{
    std::lock_guard<std::mutex> g (lock);
    return ! onItsWay && nextDueLocked() > time;
}

int64_t Sender::nextDueLocked() const
{
    // Reports never while outputs are being changed, since run sends nothing then.
    if (changing)
        return never;
    int64_t best = never;
    std::vector<const std::string*> seen;
    for (const auto& e : queue)
    {
        // Only the first entry of each device counts: the later ones wait behind it.
        if (std::any_of (seen.begin(), seen.end(), [&] (const std::string* d) { return *d == e.device; }))
            continue;
        seen.push_back (&e.device);
        best = std::min (best, dueLocked (e));
    }
    return best;
}

Sender::Stats Sender::stats() const
{
    std::lock_guard<std::mutex> g (lock);
    return counts;
}

//==============================================================================
// Each device's messages leave in queue order; a device whose cable is free does not wait behind
// another one's.
void Sender::run()
{
    std::unique_lock<std::mutex> l (lock);
    while (! quitting)
    {
        ++counts.wakeups;
        if (changing || queue.empty())
        {
            wake.wait (l);
            continue;
        }

        auto next = queue.end();
        int64_t due = never;
        std::vector<const std::string*> seen;
        // Lets the scan stop as soon as the head of every device's line has been seen.
        const auto devices = static_cast<size_t> (std::count_if (waitingFor.begin(), waitingFor.end(),
                                                                 [] (const auto& w) { return w.second > 0; }));
        for (auto it = queue.begin(); it != queue.end() && seen.size() < devices; ++it)
        {
            if (std::any_of (seen.begin(), seen.end(), [&] (const std::string* d) { return *d == it->device; }))
                continue;
            seen.push_back (&it->device);
            const int64_t d = dueLocked (*it);
            // The strict comparison gives a tie to the entry earlier in the queue.
            if (d < due)
            {
                due = d;
                next = it;
            }
        }

        const int64_t now = clockMicroseconds();
        if (due > now)
        {
            // Waiting on the condition variable lets a send or notify cut the wait short.
            // Otherwise waitMicroseconds runs with the lock released.
            if (clockIsReal())
                wake.wait_for (l, std::chrono::microseconds (due - now));
            else
            {
                l.unlock();
                waitMicroseconds (due - now);
                l.lock();
            }
            continue;  // the queue may have changed meanwhile
        }

        // The entry leaves the queue before the send, so counts and the edit-buffer mark no longer
        // include it.
        Entry e = std::move (*next);
        forgetLocked (e);
        queue.erase (next);
        MidiOutPort* port = nullptr;
        int index = 0;
        for (int i = 0; i < maxPorts && port == nullptr; ++i)
            if (ports[i] != nullptr && ids[i] == e.device)
            {
                port = ports[i].get();
                index = i;
            }
        // No open port carries the device any more, so the entry is counted as dropped.
        if (port == nullptr)
        {
            dropLocked (e);
            continue;
        }
        // What depends on the moment: the output's index now, the sound as it is now.
        if (e.probe && e.bytes.size() > 3)
            e.bytes[3] = static_cast<uint8_t> (index);
        if (e.live != nullptr)
            e.live->take (e.bytes, now, microsecondsPerByte);

        // Set before releasing the lock, so that takeOutputs waits and the port is not closed
        // during sendNow.
        onItsWay = true;
        l.unlock();
        port->sendNow (e.bytes.data(), static_cast<int> (e.bytes.size()));
        // The bytes may have been handed over at any moment of the send (the thread put aside
        // before it, a busy system buffer within it): the cable is counted busy from its end.
        const int64_t handedOver = clockMicroseconds();
        if (e.live != nullptr)
            e.live->handedOver (handedOver, microsecondsPerByte);
        l.lock();
        onItsWay = false;
        sendDone.notify_all();

        auto& cable = cables[e.device];
        // Both times count from the moment the send returned, since the bytes may have left at any
        // point during it.
        cable.freeAt = handedOver + static_cast<int64_t> (e.bytes.size()) * microsecondsPerByte;
        cable.gapUntil = handedOver + e.gapAfter;
        ++counts.sent;
        if (e.soundset != 0 && e.soundset == current.id)
        {
            ++current.sent;
            // Keeps each dump's off-cable time in sending order; outputsReady and
            // soundsetOnWireLocked read these times.
            soundsetOffCable.push_back (cable.freeAt);
        }
    }
}
