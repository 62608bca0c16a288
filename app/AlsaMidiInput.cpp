/*
 * Gives each open MIDI source a handle that shares one reference-counted sequencer client, and
 * that client subscribes its single input port to each source once, however many handles name it.
 * A reader thread waits on the sequencer's descriptors and an eventfd. It turns each event into
 * raw bytes with the source's own decoder and feeds them to that source's assembler. The assembler
 * hands finished messages and SysEx pieces to the callbacks of started handles. One mutex guards
 * the source list, the handles on each source and their started flags, so opening, closing,
 * starting and stopping wait for any delivery in progress.
 */
#include "app/AlsaMidiInput.h"

#if JUCE_LINUX && JUCE_ALSA

#include <alsa/asoundlib.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "app/MidiInputAssembler.h"

namespace
{
class InputClient;

// A handle holds the shared client, so the client lives as long as any handle does. Its destructor
// takes it off its source before its own reference to the client is released.
class AlsaInPort : public MidiInPort
{
public:
    AlsaInPort (std::shared_ptr<InputClient> c, int sourceClient, int sourcePort, juce::MidiInputCallback* cb)
        : client (std::move (c)), sourceClient (sourceClient), sourcePort (sourcePort), callback (cb) {}
    ~AlsaInPort() override;
    void start() override;
    void stop() override;

    const std::shared_ptr<InputClient> client;
    const int sourceClient, sourcePort;
    juce::MidiInputCallback* const callback;
    bool started = false;  // under the client's lock
};

// One sequencer client for every input, alive while any port is open.
class InputClient
{
public:
    // The weak pointer lets the client die with its last handle and a later call build a fresh
    // one. A client whose setup failed is destroyed here and null is returned, so the next call
    // tries again.
    static std::shared_ptr<InputClient> shared()
    {
        static std::mutex m;
        static std::weak_ptr<InputClient> current;
        const std::lock_guard<std::mutex> g (m);
        if (auto c = current.lock())
            return c;
        auto c = std::make_shared<InputClient>();
        if (! c->ready())
            return {};
        current = c;
        return c;
    }

    InputClient()
    {
        // Non-blocking, so the reader's inner loop ends with a negative result once the queue is
        // empty. On failure seq is nulled so the destructor does not close it.
        if (snd_seq_open (&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0)
        {
            seq = nullptr;
            return;
        }
        snd_seq_set_client_name (seq, "K-Editor");
        // Writable by direct sends, not open to others' subscriptions: no program lists it as a
        // port to play to, JUCE's lists among them.
        ownPort = snd_seq_create_simple_port (seq, "Input", SND_SEQ_PORT_CAP_WRITE,
                                              SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        // If the port or the eventfd cannot be made, no reader starts and ready() reports false.
        wakeFd = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (ownPort < 0 || wakeFd < 0)
            return;
        // Ports that go away are announced: a source unplugged in the middle of a message.
        snd_seq_connect_from (seq, ownPort, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
        // The thread starts last, after everything run() uses exists.
        reader = std::thread ([this] { run(); });
    }

    ~InputClient()
    {
        if (reader.joinable())
        {
            // quit is set before the eventfd write, so the woken loop sees it at its next check.
            quit.store (true);
            const uint64_t one = 1;
            if (write (wakeFd, &one, sizeof (one)) < 0) {}
            reader.join();
        }
        // This runs only after the reader has been joined, so no take() can touch these sources
        // meanwhile.
        for (auto& s : sources)
            closeSource (*s);
        if (wakeFd >= 0)
            close (wakeFd);
        if (seq != nullptr)
            snd_seq_close (seq);
    }

    bool ready() const { return reader.joinable(); }

    // Two handles on one source share one Source, one subscription and one assembler. A Source
    // marked unsubscribed by a port-exit announcement is subscribed again before the new handle
    // joins it. If subscribing fails, nothing is added and false is returned.
    bool add (AlsaInPort* p)
    {
        const std::lock_guard<std::mutex> g (lock);
        Source* s = find (p->sourceClient, p->sourcePort);
        if (s != nullptr && ! s->subscribed)
        {
            // Its port went and one came back at its address: the old subscription went with it.
            if (snd_seq_connect_from (seq, ownPort, p->sourceClient, p->sourcePort) < 0)
                return false;
            s->subscribed = true;
        }
        if (s == nullptr)
        {
            if (snd_seq_connect_from (seq, ownPort, p->sourceClient, p->sourcePort) < 0)
                return false;
            auto fresh = std::make_unique<Source>();
            fresh->client = p->sourceClient;
            fresh->port = p->sourcePort;
            if (snd_midi_event_new (32, &fresh->decoder) < 0)
            {
                // subscribed starts true, so this also undoes the connection made just above.
                closeSource (*fresh);
                return false;
            }
            // Running status is turned off, so every decoded message carries its own status byte.
            snd_midi_event_no_status (fresh->decoder, 1);
            s = fresh.get();
            sources.push_back (std::move (fresh));
        }
        s->ports.push_back (p);
        return true;
    }

    // Once this has returned, no callback of the port runs.
    void remove (AlsaInPort* p)
    {
        const std::lock_guard<std::mutex> g (lock);
        Source* s = find (p->sourceClient, p->sourcePort);
        if (s == nullptr)
            return;
        // Every entry for p goes. The last handle on a source takes the subscription, the decoder
        // and the assembler with it.
        s->ports.erase (std::remove (s->ports.begin(), s->ports.end(), p), s->ports.end());
        if (! s->ports.empty())
            return;
        closeSource (*s);
        sources.erase (std::find_if (sources.begin(), sources.end(), [s] (auto& x) { return x.get() == s; }));
    }

    // Taking the lock makes stop wait for any delivery in progress, so once it returns no callback
    // of that handle begins.
    void setStarted (AlsaInPort* p, bool started)
    {
        const std::lock_guard<std::mutex> g (lock);
        p->started = started;
    }

private:
    // subscribed false means the source's port went away; the Source stays while handles remain on
    // it.
    struct Source
    {
        int client = -1, port = -1;
        bool subscribed = true;
        snd_midi_event_t* decoder = nullptr;
        MidiInputAssembler assembler;
        std::vector<AlsaInPort*> ports;  // open on this source; the same callback may be on two during a rescan
    };

    // Hands one source's messages to each callback of its started ports, once each.
    struct Delivery : MidiInputAssembler::Receiver
    {
        Delivery (const Source& s, double t) : source (s), time (t) {}

        // A callback already reached through an earlier started handle on this source is skipped.
        // For example, with handles [A started, B stopped, A started], A is called once and B not
        // at all.
        template <typename Call>
        void toEach (Call&& call)
        {
            const auto& ports = source.ports;
            for (size_t i = 0; i < ports.size(); ++i)
            {
                if (! ports[i]->started)
                    continue;
                bool before = false;
                for (size_t j = 0; j < i && ! before; ++j)
                    before = ports[j]->started && ports[j]->callback == ports[i]->callback;
                if (! before)
                    call (ports[i]->callback);
            }
        }
        void message (const uint8_t* bytes, int length) override
        {
            const juce::MidiMessage m (bytes, length, time);
            toEach ([&] (juce::MidiInputCallback* cb) { cb->handleIncomingMidiMessage (nullptr, m); });
        }
        void partialSysex (const uint8_t* bytes, int length) override
        {
            toEach ([&] (juce::MidiInputCallback* cb) { cb->handlePartialSysexMessage (nullptr, bytes, length, time); });
        }

        const Source& source;
        const double time;
    };

    // Linear search by address; at most one Source exists per address, because add reuses a found
    // one.
    Source* find (int client, int port)
    {
        for (auto& s : sources)
            if (s->client == client && s->port == port)
                return s.get();
        return nullptr;
    }

    // Leaves the Source in the list for the caller to erase; the decoder is nulled so a second
    // call frees nothing.
    void closeSource (Source& s)
    {
        if (s.subscribed)
            snd_seq_disconnect_from (seq, ownPort, s.client, s.port);
        if (s.decoder != nullptr)
            snd_midi_event_free (s.decoder);
        s.decoder = nullptr;
    }

    void run()
    {
        // The descriptors are fetched once. The eventfd takes the last slot, so the destructor's
        // write ends the wait.
        const int n = snd_seq_poll_descriptors_count (seq, POLLIN);
        std::vector<pollfd> fds (static_cast<size_t> (n) + 1);
        snd_seq_poll_descriptors (seq, fds.data(), static_cast<unsigned> (n), POLLIN);
        fds[static_cast<size_t> (n)] = { wakeFd, POLLIN, 0 };

        while (! quit.load())
        {
            // With no timeout, poll returns only on input, a wake or a signal. EINTR falls through
            // to a drain that finds nothing, and any other failure ends the reader.
            if (poll (fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                break;
            // The drain reads until the queue is empty, because one readiness report may cover
            // many events.
            for (;;)
            {
                snd_seq_event_t* ev = nullptr;
                const int r = snd_seq_event_input (seq, &ev);
                if (r == -ENOSPC)
                {
                    // The kernel dropped events for us: no message half-read may be joined to
                    // what comes after the gap.
                    const std::lock_guard<std::mutex> g (lock);
                    for (auto& s : sources)
                        s->assembler.reset();
                    // Reading continues with whatever arrived after the gap.
                    continue;
                }
                if (r < 0 || ev == nullptr)
                    break;
                take (*ev);
            }
        }
    }

    // The lock is held for the whole delivery and std::mutex is not recursive, so a callback must
    // not open, close, start or stop a port from inside this call.
    void take (const snd_seq_event_t& ev)
    {
        const std::lock_guard<std::mutex> g (lock);
        // Only announcements come from the system client, through the subscription made in the
        // constructor.
        if (ev.source.client == SND_SEQ_CLIENT_SYSTEM)
        {
            forget (ev);
            return;
        }
        Source* s = find (ev.source.client, ev.source.port);
        if (s == nullptr)
            return;  // a source not open, or one closed while its events waited

        // The timestamp is in seconds from the millisecond counter, so 123456 ms becomes 123.456.
        Delivery delivery (*s, juce::Time::getMillisecondCounter() * 0.001);
        // SysEx events carry variable-length external data, which goes to the assembler without
        // the decoder.
        if (ev.type == SND_SEQ_EVENT_SYSEX)
        {
            // A piece of any length, straight from the event.
            s->assembler.feed (static_cast<const uint8_t*> (ev.data.ext.ptr), static_cast<int> (ev.data.ext.len), delivery);
            return;
        }
        // Other events decode into at most 32 bytes, and a decode that yields nothing feeds
        // nothing. The reset keeps one event's decoder state out of the next.
        uint8_t bytes[32];
        const long length = snd_midi_event_decode (s->decoder, bytes, sizeof (bytes), &ev);
        snd_midi_event_reset_decode (s->decoder);
        if (length > 0)
            s->assembler.feed (bytes, static_cast<int> (length), delivery);
    }

    // What a source that went away left unfinished is dropped.
    void forget (const snd_seq_event_t& ev)
    {
        // A client exit matches every source of that client, so the exit of client 24 affects both
        // 24:0 and 24:1. A port exit matches only its exact address.
        for (auto& s : sources)
        {
            bool gone = false;
            switch (ev.type)
            {
                case SND_SEQ_EVENT_CLIENT_EXIT:
                    gone = ev.data.addr.client == s->client;
                    break;
                case SND_SEQ_EVENT_PORT_EXIT:
                    gone = ev.data.addr.client == s->client && ev.data.addr.port == s->port;
                    break;
                default:
                    break;
            }
            if (gone)
            {
                s->assembler.reset();
                s->subscribed = false;
            }
        }
    }

    snd_seq_t* seq = nullptr;
    int ownPort = -1;
    int wakeFd = -1;
    // Read by the reader thread and set by the destructor.
    std::atomic<bool> quit { false };
    std::thread reader;
    std::mutex lock;  // the sources and their ports; held while a callback runs
    std::vector<std::unique_ptr<Source>> sources;
};

AlsaInPort::~AlsaInPort() { client->remove (this); }
void AlsaInPort::start()  { client->setStarted (this, true); }
void AlsaInPort::stop()   { client->setStarted (this, false); }
} // namespace

// A failed add leaves nothing listed, so the handle's destructor then removes nothing.
std::unique_ptr<MidiInPort> openAlsaMidiInput (int sourceClient, int sourcePort, juce::MidiInputCallback* callback)
{
    if (callback == nullptr || sourceClient < 0 || sourcePort < 0)
        return {};
    auto client = InputClient::shared();
    if (client == nullptr)
        return {};
    auto port = std::make_unique<AlsaInPort> (client, sourceClient, sourcePort, callback);
    if (! client->add (port.get()))
        return {};
    return port;
}

#else

// Without ALSA there is no input to open, and the result is always null.
std::unique_ptr<MidiInPort> openAlsaMidiInput (int, int, juce::MidiInputCallback*)
{
    return {};
}

#endif
