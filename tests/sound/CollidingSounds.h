#pragma once
// Many different sounds that share one fingerprint, made from the fingerprint's formula: x is
// shifted left by one before each word is XORed in, so XORing d into one word and 2d into the next
// leaves x as it was (for a d small enough that no bit reaches bit 63 or past the word's 24 bits).

#include "SoundTestSupport.h"

#include <vector>

// `count` sounds, all different, as a save writes them (their caches filled, so a load reads them
// back unchanged). With `collide` false the partner word is left alone: as many sounds, made the
// same way, whose fingerprints all differ.
inline std::vector<SoundRecord> soundsOfOneFingerprint (int count, bool collide = true)
{
    SoundRecord base = namedRecord ("Collider", 11);
    normaliseSound (&base);
    computeFingerprint (&base);
    // Two parameter words of the second layer's engine, behind no cache slot.
    constexpr int word = 300;
    std::vector<SoundRecord> sounds (static_cast<size_t> (count), base);
    for (int i = 0; i < count; ++i)
    {
        SoundRecord& r = sounds[static_cast<size_t> (i)];
        const auto d = static_cast<uint32_t> (i + 1);
        r.w[word] ^= d;
        if (collide)
            r.w[word + 1] ^= 2 * d;
        computeFingerprint (&r);
    }
    return sounds;
}

// The bytes of a ".ksx" file holding these sounds, programs numbered as a save numbers them.
inline std::vector<uint8_t> ksxOf (const std::vector<SoundRecord>& sounds)
{
    std::vector<uint8_t> bytes (sounds.size() * soundDumpLength);
    for (size_t i = 0; i < sounds.size(); ++i)
        encodeSoundDump (&sounds[i], bytes.data() + i * soundDumpLength, static_cast<uint8_t> (i & 0x7F));
    return bytes;
}
