#pragma once
// File names that Linux allows and UTF-8 does not: each must reach the disk as these bytes,
// whichever way the program is given it.
#include <string>
#include <vector>

struct NotUtf8Name
{
    const char* what;
    std::string bytes;  // the file's name, without its folder
};

inline std::vector<NotUtf8Name> notUtf8Names()
{
    std::string everyHighByte = "high ";
    for (int b = 0x80; b <= 0xFF; ++b)
        everyHighByte += static_cast<char> (b);
    return {
        { "Latin-1 \"D\xC3\xA9j\xC3\xA0 vu.ksx\"", "D\xE9j\xE0 vu.ksx" },
        // Latin-1 with a no-break space: an accent and the byte after it read as one UTF-8 sequence.
        { "Latin-1 with a no-break space", "D\xE9j\xE0\xA0vu.ksx" },
        { "a lone continuation byte", "Lone \x80 byte.ksx" },
        { "an overlong slash", "Over\xC0\xAFlong.ksx" },
        { "an overlong NUL", "Nul\xC0\x80" "byte.ksx" },
        { "the bytes 0x80 to 0xFF", everyHighByte + ".ksx" },
    };
}

// The name as a file manager puts it in a text/uri-list: every byte outside the unreserved ones
// percent-encoded.
inline std::string fileUri (const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : path)
    {
        const auto b = static_cast<unsigned char> (c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '/' || b == '-' || b == '_'
            || b == '.' || b == '~')
            uri += c;
        else
        {
            uri += '%';
            uri += hex[b >> 4];
            uri += hex[b & 15];
        }
    }
    return uri;
}
