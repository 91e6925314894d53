// File utilities: opening and closing with numbered messages, tests, path
// splitting, listing, ageing numbered copies, copying and hex dumps.
// Both "/" and "\" separate directories; "/" is written.
#ifndef QVLIB_QVSTD_FILEUTL_H
#define QVLIB_QVSTD_FILEUTL_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Size of the path, directory, base and extension buffers the path routines
// fill (260 characters and a terminator).
enum { QV_MAX_PATH = 261 };
// Size of the error texts the ageing, copying and directory routines write.
enum { QV_ERROR_TEXT_SIZE = 1024 };

// How qvCreateFile opens (the values of the classic creation dispositions).
enum { QV_CREATE_NEW = 1, QV_CREATE_ALWAYS = 2, QV_OPEN_EXISTING = 3, QV_OPEN_ALWAYS = 4, QV_TRUNCATE_EXISTING = 5 };

// One entry of a file list (32 bytes).
struct qvFileEntry {
    char* path; // directory of the pattern followed by the name
    int64_t lastWrite; // Julian timestamp
    int64_t size; // low 32 bits of the size
    int32_t sequence; // trailing 6-digit number, or -1
};

FILE* qvOpenFile(const char* path, const char* mode);
FILE* qvFopen(const char* path, const char* mode);
FILE* qvFclose(FILE* stream);
int qvClose(int descriptor);
int qvOpenShared(const char* path);
int qvCreateFile(const char* path, int disposition, int* error);
void qvCloseHandle(int handle);
int qvSetFileSize(int handle, int64_t size, int* error);
int qvTruncateStream(FILE** stream, const char* path);
int qvFflush(FILE* stream);
size_t qvFwrite(const void* data, size_t size, size_t count, FILE* stream);
int qvCommit(FILE* stream);
char* qvFgets(char* buffer, int size, FILE* stream);
int64_t qvFileSizeFd(int descriptor);

int qvIsFile(const char* path);
int qvIsDirectory(const char* path);
int qvIsWritableDir(const char* path);
int qvFileReadable(const char* path);

char* qvGetCwd(char* buffer, size_t size, char* separator);
size_t qvFullPathName(const char* name, size_t size, char* buffer, char** filePart);
// Outputs are QV_MAX_PATH buffers, or null when not wanted.
int qvSplitFullPath(const char* name, char* directory, char* base, char* extension);
void qvSplitPath(const char* name, char* directory, char* base, char* extension);
char* qvExpandFileName(const char* name);
int qvChdirToFile(const char* path);
int qvMakeDir(const char* path, char* errorText);
// Copies text into output (at least twice its length plus one) with every
// '%' doubled; true when the text held one.
bool qvEscapePercent(const char* text, char* output);
int32_t qvFileSequence(const char* name);
char* qvStripSequence(const char* name, char* output);

typedef int (*qvFileCompare)(const void*, const void*);
int qvListFiles(const char* pattern, qvFileEntry** entries, int* count, qvFileCompare comparison);
void qvFreeFileList(qvFileEntry** entries, int count);
int qvCompareFileNames(const void* a, const void* b);
int qvCompareFileSequences(const void* a, const void* b);
int qvAgeFiles(const char* name, short count, char* errorText, int dotFlag);
int qvAgeFilesNumbered(const char* name, int count, int* moved, char* errorText);
bool qvCopyFile(const char* from, const char* to, char* errorText);
void qvHexDump(FILE* stream, const void* data, long startOffset, long length);

#endif
