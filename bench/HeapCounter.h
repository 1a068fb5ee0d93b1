#pragma once

#include <cstddef>

// Counts the bytes live on the heap. The program's global operator new and delete are replaced
// (HeapCounter.cpp) so every allocation made through them is counted, whoever makes it.
namespace lumo::bench::heap {

// Bytes requested through operator new and not yet given back.
std::size_t currentBytes();
// The highest value currentBytes reached since the last resetPeak.
std::size_t peakBytes();
// Starts a new peak from the bytes live now.
void resetPeak();

} // namespace lumo::bench::heap
