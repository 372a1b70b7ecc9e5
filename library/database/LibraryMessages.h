// What the library tells the user, in English (the window translates it): why the library file
// did not open, and what a change the user asked for says when it failed. Pure functions of the
// file system; any thread.
#pragma once

#include <filesystem>
#include <string>

namespace CorvelaneVideo {

inline constexpr const char* kLibraryNewerText =
    "This library was made by a newer version of the player. Update the player to use it.";
inline constexpr const char* kLibraryReadOnlyText = "The library file is read-only.";
inline constexpr const char* kLibraryDamagedText = "The library file is damaged. It was left as it is.";
inline constexpr const char* kLibraryNotOpenedText = "The library file could not be opened.";
// Followed by SQLite's own text, where none of the sentences above names the cause.
inline constexpr const char* kLibraryNotOpenedPrefix = "The library file could not be opened: ";
inline constexpr const char* kLibraryNotChangedText = "The library could not be changed.";

// True when the library file, or the folder that holds it, refuses writing: the one test that
// lets the library say "read-only".
bool libraryFileIsWriteProtected(const std::filesystem::path& file);

// A change the user asked for failed: the read-only sentence when the file or its folder is
// write-protected, else the one that names no cause.
std::string changeFailureText(const std::filesystem::path& file);

}  // namespace CorvelaneVideo
