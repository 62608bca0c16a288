/*
 * A fake MIDI port layer for tests. All bookkeeping lives in one State guarded by mutex m, and
 * every port it opens holds that State through a shared_ptr, so the State lives as long as any
 * port does. Tests add, remove and plug devices. inputCount/outputCount copy the device lists into
 * snapshots, and openInput/openOutput resolve their index against those snapshots, so a count must
 * come before an open. deliver routes messages to started input ports under the backend lock.
 * Output sends pass through one shared unlocked buffer, and each send is recorded, handed to the
 * receiver and checked for overlap, which is counted in faults.
 */
#include "tests/support/FakeMidiPorts.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include "app/Pause.h"

// Declared ahead because State keeps raw pointers to input ports in openIns.
struct FakeInPort;

struct FakeMidiPorts::State
{
    // Held around every callback, open and close, as the system backend does.
    std::recursive_mutex backend;
    // Everything below.
    mutable std::mutex m;
    // One counter serves inputs and outputs and only grows, so ids are never reused, are never
    // shared between an input and an output, and never equal -1.
    int nextId = 1;
    std::vector<int> inputs, outputs;          // device ids in index order
    // Filled only by inputCount/outputCount. A device added after the last count cannot be opened
    // by its index until the count is taken again.
    std::vector<int> inputSnapshot, outputSnapshot;
    // Read with operator[] in openInput/openOutput, so an id never set reads as false.
    std::map<int, bool> inputFails, outputFails;
    std::map<int, Receiver> receivers;
    std::map<int, std::vector<MidiBytes>> sent;
    std::map<int, std::vector<int64_t>> sentAt;
    // Each FakeInPort adds itself here when opened and removes itself in its destructor. One
    // device may have several open ports.
    std::map<int, std::vector<FakeInPort*>> openIns;
    std::map<int, int> openOuts;
    int inputOpens = 0, outputOpens = 0, sends = 0, faults = 0;

    // The backend's one input thread, as JUCE's ALSA client runs it: started with the first input
    // that starts, told to stop when the last one stops, and gone at its next look (within
    // 100 ms). A start meanwhile finds it still running and does not start it again, so it goes
    // all the same and every input is deaf from then on, until one starts after it has gone.
    int startedInputs = 0;
    bool inputThreadRunning = false, inputThreadToldToStop = false;
    std::chrono::steady_clock::time_point inputThreadGoesAt;
    // The thread is retired lazily. Once it has been told to stop and its deadline has passed, the
    // first look clears inputThreadRunning. Example: the last input stops at t=0 and one starts at
    // t=50 ms. The thread still looks alive, so it is not restarted and stays told to stop. From
    // t=100 ms, deliver returns false although that input is started.
    bool inputThreadAlive()  // with m held
    {
        if (inputThreadRunning && inputThreadToldToStop && std::chrono::steady_clock::now() >= inputThreadGoesAt)
            inputThreadRunning = false;
        return inputThreadRunning && ! (inputThreadToldToStop && std::chrono::steady_clock::now() >= inputThreadGoesAt);
    }
    void inputStarted()
    {
        // Only the first started input can start the thread, and only when the thread has already
        // gone.
        if (++startedInputs == 1 && ! inputThreadAlive())
        {
            inputThreadRunning = true;
            inputThreadToldToStop = false;
        }
    }
    // The backend's client goes with its last port, and its thread with it (joined): the next
    // port makes a new one.
    void portClosed()
    {
        // Called after the closing port has removed itself, so the count excludes it. At zero the
        // thread is reset outright, and the next start runs it again.
        int open = 0;
        for (auto& e : openOuts)
            open += e.second;
        for (auto& e : openIns)
            open += static_cast<int> (e.second.size());
        if (open == 0)
            inputThreadRunning = inputThreadToldToStop = false;
    }
    void inputStopped()
    {
        // Only the last stop schedules the thread's end, 100 ms later.
        if (--startedInputs == 0 && inputThreadAlive())
        {
            inputThreadToldToStop = true;
            inputThreadGoesAt = std::chrono::steady_clock::now() + std::chrono::milliseconds (100);
        }
    }

    // The one sequencer handle of every output: its buffer is written and read without a lock.
    uint8_t handleBuffer[4096];
    std::atomic<int> sendsOnHandle { 0 };  // relaxed: it must not order the sends for the race detector
    // Set by setSendDuration. Zero or less means a send does not sleep.
    std::atomic<long> sendMicroseconds { 0 };
};

struct FakeInPort : MidiInPort
{
    FakeInPort (std::shared_ptr<FakeMidiPorts::State> s, int id, juce::MidiInputCallback* cb)
        : state (std::move (s)), deviceId (id), callback (cb) {}

    // Takes backend and then m, in the same order as openInput and toStartedInputs, so the two
    // locks cannot deadlock against each other.
    ~FakeInPort() override
    {
        std::lock_guard<std::recursive_mutex> b (state->backend);  // waits for a running callback
        std::lock_guard<std::mutex> g (state->m);
        // The exchange makes a port destroyed while started count as stopped exactly once.
        if (started.exchange (false))
            state->inputStopped();
        auto& v = state->openIns[deviceId];
        v.erase (std::remove (v.begin(), v.end(), this), v.end());
        state->portClosed();
    }

    // The exchange makes a repeated start or stop a no-op for the shared count. Neither takes the
    // backend lock, so neither waits for a callback: a delivery already running keeps the targets
    // it chose beforehand.
    void start() override
    {
        std::lock_guard<std::mutex> g (state->m);
        if (! started.exchange (true))
            state->inputStarted();
    }
    void stop() override
    {
        std::lock_guard<std::mutex> g (state->m);
        if (started.exchange (false))
            state->inputStopped();
    }

    std::shared_ptr<FakeMidiPorts::State> state;
    const int deviceId;
    juce::MidiInputCallback* const callback;
    std::atomic<bool> started { false };
};

namespace
{
struct FakeOutPort : MidiOutPort
{
    FakeOutPort (std::shared_ptr<FakeMidiPorts::State> s, int id) : state (std::move (s)), deviceId (id) {}

    // A non-zero sending means a sendNow on this port, on another thread, is still between its
    // increment and decrement. That counts as a fault. Setting closed makes any later send count
    // one too.
    ~FakeOutPort() override
    {
        std::lock_guard<std::recursive_mutex> b (state->backend);
        std::lock_guard<std::mutex> g (state->m);
        if (sending.load() != 0)
            ++state->faults;
        --state->openOuts[deviceId];
        closed = true;
        state->portClosed();
    }

    // Takes no backend lock. sending tracks this port, and sendsOnHandle tracks all outputs
    // together.
    void sendNow (const juce::uint8* bytes, int length) override
    {
        ++sending;
        // Example: A enters (0→1), B enters (1→2, overlapping), A leaves (2→1, overlapped), B
        // leaves (1→0, overlapped). Both sends add a fault.
        const bool overlapping = state->sendsOnHandle.fetch_add (1, std::memory_order_relaxed) != 0;

        // Through the shared buffer, unlocked: what goes out is what the buffer holds afterwards.
        const auto n = static_cast<size_t> (std::clamp (length, 0, static_cast<int> (sizeof (state->handleBuffer))));
        // Lengths are clamped to 0..4096, so a longer message is cut to the buffer's size.
        std::memcpy (state->handleBuffer, bytes, n);
        if (const long us = state->sendMicroseconds.load (std::memory_order_relaxed); us > 0)
            std::this_thread::sleep_for (std::chrono::microseconds (us));
        // Read back after the sleep, so bytes written meanwhile by an overlapping send end up in
        // this record.
        const MidiBytes wire (state->handleBuffer, state->handleBuffer + n);
        const int64_t at = clockMicroseconds();  // the bytes leave the handle only now

        const bool overlapped = state->sendsOnHandle.fetch_sub (1, std::memory_order_relaxed) != 1;
        {
            std::lock_guard<std::mutex> g (state->m);
            if (closed || overlapping || overlapped)
                ++state->faults;
            ++state->sends;
            state->sent[deviceId].push_back (wire);
            state->sentAt[deviceId].push_back (at);
            // A send to an unplugged device is still recorded and counted, but its receiver is not
            // called.
            const bool connected = std::find (state->outputs.begin(), state->outputs.end(), deviceId)
                                   != state->outputs.end();
            auto r = state->receivers.find (deviceId);
            // The receiver runs with m held. It must not call FakeMidiPorts methods that lock m,
            // since std::mutex is not recursive.
            if (connected && r != state->receivers.end() && r->second)
                r->second (deviceId, wire.data(), static_cast<int> (wire.size()));
        }
        --sending;
    }

    std::string identifier() const override { return "fake-out-" + std::to_string (deviceId); }

    std::shared_ptr<FakeMidiPorts::State> state;
    const int deviceId;
    std::atomic<int> sending { 0 };
    // Written in the destructor and read in sendNow, both times under m.
    bool closed = false;
};

// Returns -1 for any index outside the list, negative ones included.
int idAt (const std::vector<int>& v, int index)
{
    return index >= 0 && index < static_cast<int> (v.size()) ? v[static_cast<size_t> (index)] : -1;
}
}

FakeMidiPorts::FakeMidiPorts() : state (std::make_shared<State>()) {}
FakeMidiPorts::~FakeMidiPorts() = default;

int FakeMidiPorts::addInput()
{
    std::lock_guard<std::mutex> g (state->m);
    state->inputs.push_back (state->nextId);
    return state->nextId++;
}

int FakeMidiPorts::addOutput()
{
    std::lock_guard<std::mutex> g (state->m);
    state->outputs.push_back (state->nextId);
    return state->nextId++;
}

// Only unlists the device. Ports open on it stay open and counted, but deliveries to it return
// false, and a send to an output that is not listed reaches no receiver.
void FakeMidiPorts::removeInput (int id)
{
    std::lock_guard<std::mutex> g (state->m);
    auto& v = state->inputs;
    v.erase (std::remove (v.begin(), v.end(), id), v.end());
}

void FakeMidiPorts::removeOutput (int id)
{
    std::lock_guard<std::mutex> g (state->m);
    auto& v = state->outputs;
    v.erase (std::remove (v.begin(), v.end(), id), v.end());
}

// Does not check that the id was ever issued. An id already listed is left in its place.
void FakeMidiPorts::plugInput (int id)
{
    std::lock_guard<std::mutex> g (state->m);
    if (std::find (state->inputs.begin(), state->inputs.end(), id) == state->inputs.end())
        state->inputs.push_back (id);
}

void FakeMidiPorts::plugOutput (int id)
{
    std::lock_guard<std::mutex> g (state->m);
    if (std::find (state->outputs.begin(), state->outputs.end(), id) == state->outputs.end())
        state->outputs.push_back (id);
}

// Each step locks on its own, and devices are removed from the end. The last inputCount call also
// refreshes the snapshot.
void FakeMidiPorts::setInputCount (int n)
{
    while (inputCount() < n)
        addInput();
    while (inputCount() > n)
        removeInput (inputIdAt (inputCount() - 1));
}

void FakeMidiPorts::setOutputCount (int n)
{
    while (outputCount() < n)
        addOutput();
    while (outputCount() > n)
        removeOutput (outputIdAt (outputCount() - 1));
}

int FakeMidiPorts::inputIdAt (int index) const
{
    std::lock_guard<std::mutex> g (state->m);
    return idAt (state->inputs, index);
}

int FakeMidiPorts::outputIdAt (int index) const
{
    std::lock_guard<std::mutex> g (state->m);
    return idAt (state->outputs, index);
}

void FakeMidiPorts::setInputFails (int id, bool fails)
{
    std::lock_guard<std::mutex> g (state->m);
    state->inputFails[id] = fails;
}

void FakeMidiPorts::setOutputFails (int id, bool fails)
{
    std::lock_guard<std::mutex> g (state->m);
    state->outputFails[id] = fails;
}

void FakeMidiPorts::setReceiver (int id, Receiver receiver)
{
    std::lock_guard<std::mutex> g (state->m);
    state->receivers[id] = std::move (receiver);
}

// Null or empty input is rejected before a MidiMessage is built. The message carries timestamp 0
// and no source.
bool FakeMidiPorts::deliver (int id, const uint8_t* bytes, int length)
{
    if (bytes == nullptr || length <= 0)
        return false;
    const juce::MidiMessage message (bytes, length, 0.0);
    return toStartedInputs (id, [&] (juce::MidiInputCallback* cb) { cb->handleIncomingMidiMessage (nullptr, message); });
}

bool FakeMidiPorts::deliverPartialSysex (int id, const uint8_t* bytes, int length)
{
    if (bytes == nullptr || length <= 0)
        return false;
    return toStartedInputs (id, [&] (juce::MidiInputCallback* cb) { cb->handlePartialSysexMessage (nullptr, bytes, length, 0.0); });
}

// The backend lock is held through every callback, but m only while choosing targets, so a
// callback may call back into this object. Being recursive, the backend lock also lets a callback
// open or close a port on its own thread. Returns true only when at least one started port was
// called.
bool FakeMidiPorts::toStartedInputs (int id, const std::function<void (juce::MidiInputCallback*)>& call)
{
    std::lock_guard<std::recursive_mutex> b (state->backend);
    std::vector<FakeInPort*> targets;
    {
        std::lock_guard<std::mutex> g (state->m);
        if (std::find (state->inputs.begin(), state->inputs.end(), id) == state->inputs.end())
            return false;  // unplugged
        if (! state->inputThreadAlive())
            return false;  // the backend reads nothing
        for (auto* p : state->openIns[id])
            if (p->started)
                targets.push_back (p);
    }
    for (auto* p : targets)
        call (p->callback);
    return ! targets.empty();
}

std::vector<MidiBytes> FakeMidiPorts::sentTo (int id) const
{
    std::lock_guard<std::mutex> g (state->m);
    auto it = state->sent.find (id);
    return it == state->sent.end() ? std::vector<MidiBytes>() : it->second;
}

std::vector<int64_t> FakeMidiPorts::sentTimes (int id) const
{
    std::lock_guard<std::mutex> g (state->m);
    auto it = state->sentAt.find (id);
    return it == state->sentAt.end() ? std::vector<int64_t>() : it->second;
}

// seen is clamped to the count. Example: seen=5 after clearSent, with 2 messages sent since, gives
// an empty result and seen=2.
std::vector<MidiBytes> FakeMidiPorts::sentToSince (int id, size_t& seen) const
{
    const auto all = sentTo (id);
    std::vector<MidiBytes> fresh (all.begin() + static_cast<long> (std::min (seen, all.size())), all.end());
    seen = all.size();
    return fresh;
}

int FakeMidiPorts::sendCount() const
{
    std::lock_guard<std::mutex> g (state->m);
    return state->sends;
}

// Leaves faults, open ports and open counters as they are.
void FakeMidiPorts::clearSent()
{
    std::lock_guard<std::mutex> g (state->m);
    state->sent.clear();
    state->sentAt.clear();
    state->sends = 0;
}

bool FakeMidiPorts::isInputOpen (int id) const
{
    std::lock_guard<std::mutex> g (state->m);
    auto it = state->openIns.find (id);
    return it != state->openIns.end() && ! it->second.empty();
}

bool FakeMidiPorts::isInputStarted (int id) const
{
    std::lock_guard<std::mutex> g (state->m);
    auto it = state->openIns.find (id);
    if (it == state->openIns.end())
        return false;
    for (auto* p : it->second)
        if (p->started)
            return true;
    return false;
}

bool FakeMidiPorts::isOutputOpen (int id) const
{
    std::lock_guard<std::mutex> g (state->m);
    auto it = state->openOuts.find (id);
    return it != state->openOuts.end() && it->second > 0;
}

int FakeMidiPorts::openInputCount() const
{
    std::lock_guard<std::mutex> g (state->m);
    int n = 0;
    for (auto& e : state->openIns)
        n += static_cast<int> (e.second.size());
    return n;
}

int FakeMidiPorts::openOutputCount() const
{
    std::lock_guard<std::mutex> g (state->m);
    int n = 0;
    for (auto& e : state->openOuts)
        n += e.second;
    return n;
}

int FakeMidiPorts::inputOpens() const
{
    std::lock_guard<std::mutex> g (state->m);
    return state->inputOpens;
}

int FakeMidiPorts::outputOpens() const
{
    std::lock_guard<std::mutex> g (state->m);
    return state->outputOpens;
}

int FakeMidiPorts::faults() const
{
    std::lock_guard<std::mutex> g (state->m);
    return state->faults;
}

// Atomic and lockless. Sends that load the value afterwards use it.
void FakeMidiPorts::setSendDuration (std::chrono::microseconds duration)
{
    state->sendMicroseconds.store (static_cast<long> (duration.count()));
}

// Also stores the snapshot that openInput resolves indexes against.
int FakeMidiPorts::inputCount()
{
    std::lock_guard<std::mutex> g (state->m);
    state->inputSnapshot = state->inputs;
    return static_cast<int> (state->inputSnapshot.size());
}

int FakeMidiPorts::outputCount()
{
    std::lock_guard<std::mutex> g (state->m);
    state->outputSnapshot = state->outputs;
    return static_cast<int> (state->outputSnapshot.size());
}

// The snapshot maps index to id, but the id must still be listed now. A null callback, a failing
// device or an index outside the snapshot gives an empty pointer. The port is registered before it
// is returned, and its owner's destruction unregisters it.
std::unique_ptr<MidiInPort> FakeMidiPorts::openInput (int index, juce::MidiInputCallback* callback)
{
    std::lock_guard<std::recursive_mutex> b (state->backend);
    std::lock_guard<std::mutex> g (state->m);
    const int id = idAt (state->inputSnapshot, index);
    if (id < 0 || callback == nullptr || state->inputFails[id]
        || std::find (state->inputs.begin(), state->inputs.end(), id) == state->inputs.end())
        return {};
    auto port = std::make_unique<FakeInPort> (state, id, callback);
    state->openIns[id].push_back (port.get());
    ++state->inputOpens;
    return port;
}

// Same checks as openInput, without a callback. The per-device count is raised here and lowered in
// the port's destructor.
std::unique_ptr<MidiOutPort> FakeMidiPorts::openOutput (int index)
{
    std::lock_guard<std::recursive_mutex> b (state->backend);
    std::lock_guard<std::mutex> g (state->m);
    const int id = idAt (state->outputSnapshot, index);
    if (id < 0 || state->outputFails[id]
        || std::find (state->outputs.begin(), state->outputs.end(), id) == state->outputs.end())
        return {};
    ++state->openOuts[id];
    ++state->outputOpens;
    return std::make_unique<FakeOutPort> (state, id);
}

// The destructor installs nullptr rather than any layer that was installed before.
ScopedFakeMidiPorts::ScopedFakeMidiPorts()  { setMidiPortLayer (&ports); }
ScopedFakeMidiPorts::~ScopedFakeMidiPorts() { setMidiPortLayer (nullptr); }
