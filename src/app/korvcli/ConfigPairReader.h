#pragma once
// The client's own reader of the server's installation files (korvessa.cfg and
// korvessa.loc). It knows nothing of the server's configuration keys: a line is
// a key, blanks, and a value that ends at the next blank.

#include <cstdio>
#include <string>

// Reads lines until one carries a key. Returns 1 with key and value filled, 0 at
// the end of the file, -1 after a read error (printed to standard output with
// the file's name). Blank lines and lines starting with "#" are skipped; a key
// without a value gives an empty value.
int readConfigPair(const char* fileName, FILE* file, std::string& key, std::string& value);

// Rewrites an installation path in place: "\" becomes "/", runs of separators
// collapse into one and one trailing separator is removed.
void normalizeInstallPath(std::string& path);
