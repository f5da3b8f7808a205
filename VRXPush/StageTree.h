// Folder work of the push library: creating a folder with all missing parents, and
// emptying a stage folder before the updater starts over. Paths are texts as callers and
// settings write them (Windows separators allowed); both log what they do.
#pragma once

#include <string>

// Creates the folder and every missing parent. True when it exists afterwards.
bool CreateDirectoryPath(const std::string& path);

// Deletes everything inside the folder (files, and sub-folders after their contents);
// the folder itself stays. A symbolic link is removed as a link: what it points to is
// never touched.
void DeleteDirectoryTree(const std::string& path);
