#include "output/CompoundFile.h"

#include <cstdint>

namespace lumo::output {

namespace {

constexpr std::uint32_t sectorSize = 512;
constexpr std::uint32_t entriesPerSector = sectorSize / 4;
constexpr std::uint32_t headerDifatSlots = 109;
constexpr std::uint32_t freeSect = 0xFFFFFFFF;
constexpr std::uint32_t endOfChain = 0xFFFFFFFE;
constexpr std::uint32_t fatSect = 0xFFFFFFFD;
constexpr std::uint32_t difSect = 0xFFFFFFFC;
constexpr std::uint32_t noStream = 0xFFFFFFFF;
constexpr std::size_t miniStreamCutoff = 4096;

void put16(std::string& out, std::size_t at, std::uint16_t value)
{
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>(value >> 8);
}

void put32(std::string& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::size_t sectorOffset(std::uint32_t sector)
{
    return (static_cast<std::size_t>(sector) + 1) * sectorSize;
}

// A directory entry at `at`: name (ASCII), type, child and start sector, size.
void putEntry(std::string& out, std::size_t at, std::string_view name, std::uint8_t type, std::uint32_t child,
              std::uint32_t start, std::uint32_t size)
{
    for (std::size_t i = 0; i < name.size(); ++i)
        put16(out, at + 2 * i, static_cast<std::uint8_t>(name[i]));
    put16(out, at + 64, static_cast<std::uint16_t>(2 * (name.size() + 1)));
    out[at + 66] = static_cast<char>(type);
    out[at + 67] = 1; // black
    put32(out, at + 68, noStream);
    put32(out, at + 72, noStream);
    put32(out, at + 76, child);
    put32(out, at + 116, start);
    put32(out, at + 120, size);
}

} // namespace

std::string buildCompoundFile(std::string_view streamName, std::string stream)
{
    if (stream.size() < miniStreamCutoff) stream.resize(miniStreamCutoff, '\0');
    const auto streamSectors = static_cast<std::uint32_t>((stream.size() + sectorSize - 1) / sectorSize);

    // The FAT covers every sector, its own and the DIFAT sectors included.
    std::uint32_t fatSectors = 1;
    std::uint32_t difatSectors = 0;
    for (;;) {
        difatSectors = fatSectors > headerDifatSlots
                           ? (fatSectors - headerDifatSlots + entriesPerSector - 2) / (entriesPerSector - 1)
                           : 0;
        const std::uint32_t total = fatSectors + difatSectors + 1 + streamSectors;
        if (static_cast<std::uint64_t>(fatSectors) * entriesPerSector >= total) break;
        ++fatSectors;
    }
    const std::uint32_t firstDifat = fatSectors;
    const std::uint32_t directorySector = fatSectors + difatSectors;
    const std::uint32_t firstStreamSector = directorySector + 1;
    const std::uint32_t sectorCount = firstStreamSector + streamSectors;

    std::string out(sectorOffset(sectorCount), '\0');

    // Header.
    static constexpr unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    for (std::size_t i = 0; i < 8; ++i)
        out[i] = static_cast<char>(signature[i]);
    put16(out, 24, 0x003E);
    put16(out, 26, 0x0003);
    put16(out, 28, 0xFFFE);
    put16(out, 30, 9);
    put16(out, 32, 6);
    put32(out, 44, fatSectors);
    put32(out, 48, directorySector);
    put32(out, 56, static_cast<std::uint32_t>(miniStreamCutoff));
    put32(out, 60, endOfChain);
    put32(out, 68, difatSectors > 0 ? firstDifat : endOfChain);
    put32(out, 72, difatSectors);
    for (std::uint32_t i = 0; i < headerDifatSlots; ++i)
        put32(out, 76 + 4 * i, i < fatSectors ? i : freeSect);

    // DIFAT sectors: 127 FAT sector numbers each, then the next DIFAT sector.
    for (std::uint32_t d = 0; d < difatSectors; ++d) {
        const std::size_t at = sectorOffset(firstDifat + d);
        for (std::uint32_t slot = 0; slot < entriesPerSector - 1; ++slot) {
            const std::uint32_t fat = headerDifatSlots + d * (entriesPerSector - 1) + slot;
            put32(out, at + 4 * slot, fat < fatSectors ? fat : freeSect);
        }
        put32(out, at + 4 * (entriesPerSector - 1), d + 1 < difatSectors ? firstDifat + d + 1 : endOfChain);
    }

    // FAT.
    for (std::uint32_t n = 0; n < fatSectors * entriesPerSector; ++n) {
        std::uint32_t next = freeSect;
        if (n < fatSectors)
            next = fatSect;
        else if (n < directorySector)
            next = difSect;
        else if (n == directorySector)
            next = endOfChain;
        else if (n < sectorCount)
            next = n + 1 < sectorCount ? n + 1 : endOfChain;
        put32(out, sectorOffset(n / entriesPerSector) + 4 * (n % entriesPerSector), next);
    }

    // Directory: root, the stream, two unused entries.
    const std::size_t dir = sectorOffset(directorySector);
    putEntry(out, dir, "Root Entry", 5, 1, endOfChain, 0);
    putEntry(out, dir + 128, streamName, 2, noStream, firstStreamSector,
             static_cast<std::uint32_t>(stream.size()));
    for (std::size_t e = 2; e < 4; ++e) {
        put32(out, dir + 128 * e + 68, noStream);
        put32(out, dir + 128 * e + 72, noStream);
        put32(out, dir + 128 * e + 76, noStream);
    }

    out.replace(sectorOffset(firstStreamSector), stream.size(), stream);
    return out;
}

} // namespace lumo::output
