// The editor's own sequencer input against the real ALSA sequencer, inside the test machine, with
// two sources of this program's own that send in pieces, interleaved:
//   alsa_input_check
// Prints "PASS input/<check>" or "FAIL input/<check>: why" for each; exits with the failures.

#include <alsa/asoundlib.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "app/AlsaMidiInput.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// Formats bytes as uppercase two-digit hex separated by single spaces, so {0xF0, 0x7D} becomes "F0
// 7D"; `expect` compares these strings. The buffer of 4 holds the two digits and snprintf's
// terminator.
std::string text (const uint8_t* b, size_t n)
{
    std::string s;
    char two[4];
    for (size_t i = 0; i < n; ++i)
    {
        std::snprintf (two, sizeof (two), "%02X", b[i]);
        s += (s.empty() ? "" : " ") + std::string (two);
    }
    return s;
}

// Joins texts with " | " inside brackets for failure messages. A text over 40 characters is cut
// and followed by its byte count: each byte takes three characters except the last, so 256 bytes
// make 767 characters and (767 + 1) / 3 = 256.
std::string joined (const std::vector<std::string>& v)
{
    std::string s;
    for (auto& m : v)
        s += (s.empty() ? "" : " | ") + (m.size() > 40 ? m.substr (0, 40) + "... (" + std::to_string ((m.size() + 1) / 3) + " bytes)" : m);
    return "[" + s + "]";
}

void pause (int ms) { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); }

// What one callback was handed, whole messages only.
struct Recorder : juce::MidiInputCallback
{
    // Runs on the input's own thread, so the lock guards `got` against `take` on the test's
    // thread.
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& m) override
    {
        const std::lock_guard<std::mutex> g (lock);
        got.push_back (text (m.getRawData(), static_cast<size_t> (m.getRawDataSize())));
    }
    // Hands over everything gathered and leaves `got` empty. Each check therefore sees only the
    // messages since the last take. The clear makes the moved-from vector empty.
    std::vector<std::string> take()
    {
        const std::lock_guard<std::mutex> g (lock);
        auto r = std::move (got);
        got.clear();
        return r;
    }
    std::mutex lock;
    std::vector<std::string> got;
};

// A device of this program's: a client with one port that others may read.
struct Device
{
    // Opens an output-only sequencer client and records its client id. Together with the port from
    // `plug`, this is the address that `openAlsaMidiInput` is given.
    explicit Device (const char* name)
    {
        snd_seq_open (&seq, "default", SND_SEQ_OPEN_OUTPUT, 0);
        snd_seq_set_client_name (seq, name);
        client = snd_seq_client_id (seq);
        plug();
    }
    ~Device() { snd_seq_close (seq); }

    // The port is readable and subscribable, which lets the input subscribe to it. `unplug`
    // deletes it and a later `plug` creates it again.
    void plug()   { port = snd_seq_create_simple_port (seq, "out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ, SND_SEQ_PORT_TYPE_MIDI_GENERIC); }
    void unplug() { snd_seq_delete_simple_port (seq, port); }

    // A SysEx piece as one event, as an interface hands on what it has so far.
    void piece (const Bytes& b)
    {
        snd_seq_event_t ev;
        snd_seq_ev_clear (&ev);
        // The event points into `b` rather than holding a copy. `out` sends it at once, while `b`
        // is still alive.
        snd_seq_ev_set_sysex (&ev, static_cast<unsigned> (b.size()), const_cast<uint8_t*> (b.data()));
        out (ev);
    }
    void note (int key)
    {
        snd_seq_event_t ev;
        snd_seq_ev_clear (&ev);
        snd_seq_ev_set_noteon (&ev, 0, key, 100);
        out (ev);
    }
    void sensing()
    {
        snd_seq_event_t ev;
        snd_seq_ev_clear (&ev);
        ev.type = SND_SEQ_EVENT_SENSING;
        out (ev);
    }
    // Sends directly to the port's subscribers, bypassing any queue. A refused send is retried
    // every 1 ms, up to 2000 times (about 2 s), then dropped without a report.
    void out (snd_seq_event_t& ev)
    {
        snd_seq_ev_set_source (&ev, static_cast<unsigned char> (port));
        snd_seq_ev_set_subs (&ev);
        snd_seq_ev_set_direct (&ev);
        // The reader's queue full: wait for it, as a device's driver would.
        for (int waits = 0; snd_seq_event_output_direct (seq, &ev) < 0 && waits < 2000; ++waits)
            pause (1);
    }

    snd_seq_t* seq = nullptr;
    int client = -1, port = -1;
};

// Parses space-separated hex tokens with strtol in base 16, so "F0 7D" becomes {0xF0, 0x7D}.
Bytes hex (const char* s)
{
    Bytes b;
    for (const char* p = s; *p != 0;)
    {
        char* end = nullptr;
        b.push_back (static_cast<uint8_t> (std::strtol (p, &end, 16)));
        p = end;
        while (*p == ' ')
            ++p;
    }
    return b;
}

// Ports named "Input" of clients named "K-Editor": the input's own.
int inputPortsListed()
{
    // Returns -1 when no client can be opened. Otherwise it walks every client, starting from -1,
    // and counts the ports named "Input" of clients named "K-Editor".
    snd_seq_t* seq = nullptr;
    if (snd_seq_open (&seq, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0)
        return -1;
    snd_seq_client_info_t* ci;
    snd_seq_port_info_t* pi;
    snd_seq_client_info_alloca (&ci);
    snd_seq_port_info_alloca (&pi);
    snd_seq_client_info_set_client (ci, -1);
    int n = 0;
    while (snd_seq_query_next_client (seq, ci) == 0)
    {
        if (std::strcmp (snd_seq_client_info_get_name (ci), "K-Editor") != 0)
            continue;
        snd_seq_port_info_set_client (pi, snd_seq_client_info_get_client (ci));
        snd_seq_port_info_set_port (pi, -1);
        while (snd_seq_query_next_port (seq, pi) == 0)
            n += std::strcmp (snd_seq_port_info_get_name (pi), "Input") == 0;
    }
    snd_seq_close (seq);
    return n;
}

// Reads the resident size in KB from the "VmRSS:" line; atol skips the spaces after the
// six-character prefix. Returns -1 when the line is absent.
long residentKb()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::atol (line.c_str() + 6);
    return -1;
}

int failures = 0;

// A body returns an empty string to pass, or the reason it failed. The failure count becomes the
// exit status. The flush keeps lines in order when output is piped.
void check (const char* name, const std::function<std::string()>& body)
{
    const auto why = body();
    if (why.empty())
        std::printf ("PASS input/%s\n", name);
    else
    {
        ++failures;
        std::printf ("FAIL input/%s: %s\n", name, why.c_str());
    }
    std::fflush (stdout);
}

// Gives the input thread 100 ms to deliver, then compares the whole list, in order, with what is
// wanted.
std::string expect (Recorder& r, const std::vector<std::string>& wanted, const char* who)
{
    pause (100);
    const auto got = r.take();
    return got == wanted ? std::string() : std::string (who) + " got " + joined (got) + ", not " + joined (wanted);
}
} // namespace

int main()
{
    if (access ("/dev/snd/seq", R_OK | W_OK) != 0)
    {
        std::printf ("FAIL input/setup: no sequencer\n");
        return 1;
    }
    Device a ("Source A"), b ("Source B");
    Recorder fromA, fromB;
    auto inA = openAlsaMidiInput (a.client, a.port, &fromA);
    auto inB = openAlsaMidiInput (b.client, b.port, &fromB);
    if (inA == nullptr || inB == nullptr)
    {
        std::printf ("FAIL input/setup: the sources could not be opened\n");
        return 1;
    }
    inA->start();
    inB->start();

    // A's SysEx comes in three pieces, with B's events and A's Active Sensing between them. A must
    // get FE first, because its SysEx is handed on only at F7. B's note 60 at velocity 100 is "90
    // 3C 64".
    check ("pieces-of-two-sources-interleaved", [&] {
        a.piece (hex ("F0 7D 2B 00 10 01 02"));
        b.note (60);
        b.piece (hex ("F0 7D 2B 00 12 41"));
        a.sensing();
        a.piece (hex ("03 04"));
        b.piece (hex ("42 F7"));
        a.piece (hex ("05 F7"));
        auto why = expect (fromA, { "FE", "F0 7D 2B 00 10 01 02 03 04 05 F7" }, "A");
        return why.empty() ? expect (fromB, { "90 3C 64", "F0 7D 2B 00 12 41 42 F7" }, "B") : why;
    });

    // The unplug cuts A's SysEx short. The later "13 F7" must be neither joined to it nor
    // delivered, so only the SysEx that follows arrives.
    check ("source-unplugged-in-the-middle-of-a-sysex", [&] {
        a.piece (hex ("F0 7D 2B 00 10 11 12"));
        pause (100);
        a.unplug();
        a.plug();  // back at the same address
        pause (100);
        // A rescan opens the source anew before it closes the old port.
        auto again = openAlsaMidiInput (a.client, a.port, &fromA);
        if (again == nullptr)
            return std::string ("the source could not be opened again at its address");
        again->start();
        inA = std::move (again);
        a.piece (hex ("13 F7"));
        a.piece (hex ("F0 7D 2B 00 10 14 F7"));
        return expect (fromA, { "F0 7D 2B 00 10 14 F7" }, "A");
    });

    // B sends 3 × 4096 pieces of 256 bytes, 3 MB of SysEx with no end; `before` is taken after the
    // first 1 MB. More than 256 KB of growth fails the check. A's complete SysEx goes at i = 0,
    // 4096 and 8192, so it must arrive 3 times. B's over-long message, even once ended, must yield
    // nothing.
    check ("endless-sysex-costs-bounded-memory", [&] {
        // 1 MB to warm up (the first touch of buffers and, under a sanitizer, their shadow), then
        // 2 MB more that must cost nothing more.
        Bytes junk (256, 0x22);
        b.piece (hex ("F0 7D 2B 00 10"));
        long before = 0;
        for (int i = 0; i < 3 * 4096; ++i)
        {
            if (i == 4096)
            {
                pause (300);
                before = residentKb();
            }
            b.piece (junk);
            if (i % 4096 == 0)
                a.piece (hex ("F0 7D 2B 00 10 21 F7"));
            if (i % 4 == 0)
                pause (1);
        }
        b.piece (hex ("F7"));
        pause (300);
        const long grown = residentKb() - before;
        auto why = expect (fromA, std::vector<std::string> (3, "F0 7D 2B 00 10 21 F7"), "A");
        if (why.empty())
            why = expect (fromB, {}, "B");
        if (why.empty() && grown > 256)
            why = "the process grew by " + std::to_string (grown) + " KB";
        return why;
    });

    // A rescan opens every source anew before it closes the old ports: the message in progress
    // goes on, and what comes meanwhile arrives once.
    check ("a-rescan-keeps-the-message-in-progress", [&] {
        // Two inputs are open on A while "32" and note 65 (0x41) arrive, yet the note must come
        // once. The new F0 before "34" drops the unfinished "31 32", so the third input completes
        // only "34 35 F7". B's note 66 is 0x42.
        a.piece (hex ("F0 7D 2B 00 10 31"));
        auto again = openAlsaMidiInput (a.client, a.port, &fromA);
        if (again == nullptr)
            return std::string ("the source could not be opened a second time");
        again->start();
        a.piece (hex ("32"));
        b.note (66);
        a.note (65);
        inA->stop();
        inA = std::move (again);
        a.piece (hex ("F0 7D 2B 00 10 34"));
        auto fresh = openAlsaMidiInput (a.client, a.port, &fromA);
        if (fresh == nullptr)
            return std::string ("the source could not be opened a third time");
        fresh->start();
        inA = std::move (fresh);
        a.piece (hex ("35 F7"));
        auto why = expect (fromA, { "90 41 64", "F0 7D 2B 00 10 34 35 F7" }, "A");
        return why.empty() ? expect (fromB, { "90 42 64" }, "B") : why;
    });

    // With both inputs closed, no editor "Input" port may remain listed. Reopening must work: note
    // 62 (0x3E) arrives, and after `stop` note 64 must not.
    check ("closed-and-opened-again", [&] {
        inA.reset();
        inB.reset();
        const int listedAfterClose = inputPortsListed();
        inA = openAlsaMidiInput (a.client, a.port, &fromA);
        if (inA == nullptr)
            return std::string ("the source could not be opened again");
        inA->start();
        a.note (62);
        auto why = expect (fromA, { "90 3E 64" }, "A");
        if (why.empty() && listedAfterClose != 0)
            why = std::to_string (listedAfterClose) + " input ports of the editor's left after every port was closed";
        inA->stop();
        a.note (64);
        if (why.empty())
            why = expect (fromA, {}, "A, stopped,");
        return why;
    });

    // Closes A's input before the summary; B's was closed in the last check.
    inA.reset();
    std::printf ("TIME input checks, %d failed\n", failures);
    // The number of failed checks is the exit status, 0 when all passed.
    return failures;
}
