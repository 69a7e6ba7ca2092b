// The binary readers take their file whole into memory and check every position against it.
#ifndef NX_MESHCONV_WHOLEFILE_H
#define NX_MESHCONV_WHOLEFILE_H

#include <cstdint>
#include <cstdio>
#include <vector>

// Reads from the stream's position to its end; ferror tells of a failed read.
std::vector<uint8_t> ReadWholeFile(FILE* input);

// Steps over a UTF-8 byte order mark at the stream's start; otherwise the stream is rewound.
void SkipUtf8Mark(FILE* input);

#endif
