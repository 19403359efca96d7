#pragma once

#include <string>

// File helpers of the bad-pixel table editor (mainwindow_bad_pixels.cpp).

// Copies source over destination. The bytes go to a temporary file beside the destination that
// replaces it only once every byte of the source has been written, so a failed copy returns
// false and leaves an earlier destination as it was. An empty source gives an empty destination.
bool copyFile(const std::string& source, const std::string& destination);

// True when the file can be opened for reading.
bool fileExists(const std::string& path);

// The process's working folder, or an empty string when the system cannot give it.
std::string getCurrentDirectory();
