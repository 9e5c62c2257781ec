// Kernel services: handles, threads, events, mutexes, waits, sleeping, error
// codes and their texts, global and local memory blocks, and files.
//
// Every function reports failure the same way: it stores an error code for the
// calling thread (read with GetLastError) and returns its failure value. Stale,
// closed or wrong-kind handles fail with ERROR_INVALID_HANDLE; they never crash.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "plat/types.h"

namespace plat {

// ---- error codes --------------------------------------------------------------
constexpr DWORD NO_ERROR = 0;
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_OUTOFMEMORY = 14;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_DISCARDED = 157;
constexpr DWORD ERROR_NOT_LOCKED = 158;
constexpr DWORD ERROR_BAD_PATHNAME = 161;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_NOT_OWNER = 288;
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;
constexpr DWORD ERROR_INVALID_FLAGS = 1004;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;
constexpr DWORD ERROR_INVALID_CURSOR_HANDLE = 1402;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_WINDOW_OF_OTHER_THREAD = 1408;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;
constexpr DWORD ERROR_TIMEOUT = 1460;
constexpr DWORD ERROR_NOT_ENOUGH_QUOTA = 1816;

// ---- handles, threads and waits -------------------------------------------------
struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

constexpr DWORD CREATE_SUSPENDED = 0x4;
constexpr DWORD STILL_ACTIVE = 259;

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_ABANDONED_0 = 0x80;
constexpr DWORD WAIT_TIMEOUT = 0x102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// Closes any kernel handle (thread, event, mutex, file, movable global block is
// not one: use GlobalFree). The object lives on while other handles or a
// running thread still use it.
BOOL CloseHandle(HANDLE handle);

// Starts `start(parameter)` on a new thread, at once unless CREATE_SUSPENDED.
// The handle is signalled when the thread has ended; its windows are gone then.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, std::size_t stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, DWORD* threadId);
// Lets a thread made with CREATE_SUSPENDED run; returns the previous suspend
// count (1 when it was suspended), or (DWORD)-1 on failure.
DWORD ResumeThread(HANDLE thread);
// Id of the calling thread: unique in the process, never 0.
DWORD GetCurrentThreadId();
// The thread's exit code, or STILL_ACTIVE while it runs.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);

// An event; auto-reset events release one waiter and reset themselves.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// A mutex, re-entrant for its owner; a mutex whose owner ended is abandoned and
// the next wait on it returns WAIT_ABANDONED (with ownership).
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
// Gives back one ownership taken by a wait; fails with ERROR_NOT_OWNER for any
// thread that does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

// Waits until the object is signalled (a thread ended, an event set, a mutex
// free) or `milliseconds` passed (INFINITE: no limit; 0: just test).
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// With waitAll FALSE: WAIT_OBJECT_0 + the lowest index among the signalled
// objects, and only that object is taken. With TRUE: waits until all are
// signalled at once and takes them all. At most MAXIMUM_WAIT_OBJECTS handles,
// no handle twice.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
void Sleep(DWORD milliseconds);
// Milliseconds since an arbitrary start, wrapping at 2^32.
DWORD GetTickCount();

// The calling thread's last error code.
DWORD GetLastError();
void SetLastError(DWORD errorCode);

// ---- message texts ----------------------------------------------------------------
constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;
constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x2000;
constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0xFF;
constexpr DWORD LANG_NEUTRAL = 0x00;
constexpr DWORD LANG_USER_DEFAULT = 0x0400;
constexpr DWORD LANG_SYSTEM_DEFAULT = 0x0800;

// Writes the text of system error `messageId` (FROM_SYSTEM; ends with "\r\n")
// or of the string `source` (FROM_STRING) into `buffer` of `size` characters,
// or, with ALLOCATE_BUFFER, into a new block stored at *(char**)buffer, freed
// with LocalFree (`size` is then the minimum to allocate). Inserts %1..%99 are
// copied as they are when IGNORE_INSERTS is given; otherwise %n is taken from
// `arguments` as a string (char*) and %% %n %. %! %0 work as escapes. Returns the
// characters stored without the terminator, 0 on failure.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     va_list* arguments);

// ---- local and global memory ------------------------------------------------------
constexpr UINT LMEM_FIXED = 0x0;
constexpr UINT LMEM_ZEROINIT = 0x40;
constexpr UINT LPTR = 0x40;
constexpr UINT GMEM_FIXED = 0x0;
constexpr UINT GMEM_MOVEABLE = 0x2;
constexpr UINT GMEM_ZEROINIT = 0x40;
constexpr UINT GMEM_MODIFY = 0x80;
constexpr UINT GPTR = 0x40;
constexpr UINT GHND = 0x42;

// A fixed block (a plain pointer); LocalFree returns NULL on success and the
// block itself on failure.
HLOCAL LocalAlloc(UINT flags, std::size_t bytes);
HLOCAL LocalFree(HLOCAL block);

// A block of at least `bytes` bytes, 8-byte aligned: with GMEM_MOVEABLE a handle
// to lock, otherwise the block's address. A movable block of 0 bytes is a
// handle without memory (GlobalLock then fails).
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
// The block's address; counts one lock on movable blocks.
LPVOID GlobalLock(HGLOBAL block);
// Counts one lock off. Non-zero while still locked; FALSE with NO_ERROR when the
// count reached 0; FALSE with ERROR_NOT_LOCKED when it was not locked.
BOOL GlobalUnlock(HGLOBAL block);
// Resizes (content kept, growth zeroed with GMEM_ZEROINIT) or, with GMEM_MODIFY,
// changes the attributes only. NULL on failure, the block then untouched.
HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, UINT flags);
// NULL on success, the block on failure.
HGLOBAL GlobalFree(HGLOBAL block);
// The usable size in bytes, 0 on failure.
std::size_t GlobalSize(HGLOBAL block);

// How much memory there is and how much the process can still get, in bytes.
// Physical: the machine's memory and what is free or reclaimable now. Page
// file: memory and swap together, what the process could commit. Virtual: the
// process's address space under its limits (the address-space and data-size
// limits where set) and what of it is not in use yet.
struct MEMORYSTATUSEX {
    DWORD dwLength;      // sizeof(MEMORYSTATUSEX), set by the caller
    DWORD dwMemoryLoad;  // percent of physical memory in use
    std::uint64_t ullTotalPhys;
    std::uint64_t ullAvailPhys;
    std::uint64_t ullTotalPageFile;
    std::uint64_t ullAvailPageFile;
    std::uint64_t ullTotalVirtual;
    std::uint64_t ullAvailVirtual;
    std::uint64_t ullAvailExtendedVirtual;  // always 0
};
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);

// ---- files ------------------------------------------------------------------------
struct OVERLAPPED;  // asynchronous I/O is not offered: always pass null

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

// Opens or creates `name` (a POSIX path). INVALID_HANDLE_VALUE on failure.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES attributes, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
// Reads up to `bytes`; at the end of the file it succeeds with *done = 0.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes, DWORD* done, OVERLAPPED* overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytes, DWORD* done, OVERLAPPED* overlapped);
// Low 32 bits of the size (high ones in *high when given); INVALID_FILE_SIZE
// with an error code on failure, or with NO_ERROR for a genuine size.
DWORD GetFileSize(HANDLE file, DWORD* high);
// Moves the file position; returns the new low 32 bits.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
BOOL DeleteFileA(LPCSTR name);

// Writes the file `path` through `write`, so that nothing the user had is lost.
// For a regular file (or none) a new file is made beside the target (following
// a symbolic link to the file it names), written, flushed and renamed over it
// only when `write` returned true and every write succeeded; it takes the old
// file's permissions. A target that exists and is not a regular file (a device
// such as /dev/null, a FIFO with a reader) is written into directly, or refused
// when that cannot work (a socket, a directory, a FIFO that nobody reads: never
// waits for a reader). False on failure, with the error code set (the
// callback's own code when it set one and no write failed), and the old file
// left as it was. `write` runs on the calling thread; it must not close the file.
bool WriteFileSafely(const char* path, const std::function<bool(std::FILE*)>& write);

}  // namespace plat
