// The camera's own raw image files ("RZ files"): the bare 16-bit samples of a
// frame, least significant byte first, row by row, told apart by size alone.
// The loaders for the current image and the work plane, and the saver.
#pragma once
#include <cstddef>
#include <string>

constexpr long kRawBinnedSize = 218080;   // 376 × 290 samples
constexpr long kRawFullSize = 872320;     // 752 × 580 samples

// Loads a raw or FITS file into the current image, sets the geometry from its
// size and refreshes the display. Returns 0 when loaded, otherwise the number
// of the message it showed: 11 (cannot open), 41 (size fits no kind), 13 or 14
// (the FITS reader refused it). A refused file leaves the image, the geometry
// and the header texts as they were.
int LoadHVFile(const std::string& fileName);

// The loading itself, from the file's bytes in memory: the size check, the
// geometry, the header and the samples into the current image, and the image's
// name from fileName. Shows nothing and does not refresh the display: returns 0
// or the number of the message LoadHVFile shows (41, 13, 14), with the same
// guarantee that a refused file changes nothing.
int LoadHVBytes(const unsigned char* data, std::size_t size, const std::string& fileName);

// Loads a raw or FITS file of the current geometry into the work plane for the
// combining commands. 0 when the caller may go on; 1 when it must stop, after
// message 11 or 12 has been shown.
int LoadHVTempFile(const std::string& fileName);

// Writes the current image as a raw file. Returns 0 when written, otherwise the
// message shown: 17 (the file cannot be created) or 19 (a write failed); the
// previous file of the name is then kept.
int SaveHVFile(const std::string& fileName);
