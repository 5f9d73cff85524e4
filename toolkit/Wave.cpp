// Reading the length of a RIFF wave file.
#include <algorithm>
#include <cstring>
#include <fstream>

#include "toolkit/Impl.h"

namespace vcl_detail {

namespace {

// Finds how long a wave file plays by walking its chunks instead of decoding samples. WaveLengthMs
// checks the RIFF and WAVE marks, takes the rate and frame size from the format chunk, then
// divides the size of the data chunk by them; a file it cannot use gives nullopt. The two helpers
// assemble little-endian numbers byte by byte, so the host's own byte order does not matter.
std::uint32_t Le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
std::uint16_t Le16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

}  // namespace

std::optional<std::int64_t> WaveLengthMs(const String& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    unsigned char head[12];
    if (size < 12 || !in.read(reinterpret_cast<char*>(head), 12)) return std::nullopt;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return std::nullopt;
    std::uint32_t rate = 0;
    std::uint32_t frameBytes = 0;
    bool haveFormat = false;
    std::streamoff pos = 12;
    while (pos + 8 <= size) {
        unsigned char chunk[8];
        in.seekg(pos);
        if (!in.read(reinterpret_cast<char*>(chunk), 8)) return std::nullopt;
        const std::uint32_t length = Le32(chunk + 4);
        const std::streamoff body = pos + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (length < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) return std::nullopt;
            const std::uint16_t channels = Le16(fmt + 2);
            rate = Le32(fmt + 4);
            const std::uint16_t blockAlign = Le16(fmt + 12);
            const std::uint16_t bits = Le16(fmt + 14);
            // With no block size given, whole bytes per sample are used: 2 channels of 12 bits
            // give 2 * 2 = 4.
            frameBytes = blockAlign ? blockAlign : std::uint32_t(channels) * ((bits + 7u) / 8u);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat || rate == 0 || frameBytes == 0) return std::nullopt;
            // A header that claims more than the file holds plays what is there.
            const std::int64_t bytes = std::min<std::int64_t>(length, size - body);
            // The 64-bit product cannot overflow; 44100 bytes at rate 22050 with 2-byte frames
            // give 1000 ms.
            return bytes * 1000 / (std::int64_t(rate) * frameBytes);
        }
        // Chunks start on even offsets, so a 5-byte body is followed by one pad byte.
        pos = body + std::streamoff(length) + (length & 1u);
    }
    return std::nullopt;
}

}  // namespace vcl_detail
