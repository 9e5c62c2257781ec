// Error texts and FormatMessageA: our own wording for every error code these
// services report, and the insert and escape rules of message strings.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/kernel_internal.h"

namespace plat {
namespace {

// One table entry: an error code and the fixed text that FormatMessageA returns for it.
struct ErrorText {
    DWORD code;
    const char* text;
};

// SystemText scans these entries in order and stops at the first match, so a code listed twice
// would only ever show its first text. Each text is expanded like any other pattern, so a '%' in
// one would be read as an insert or escape.
constexpr ErrorText kErrorTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "The function is not valid here."},
    {ERROR_FILE_NOT_FOUND, "The file could not be found."},
    {ERROR_PATH_NOT_FOUND, "The path could not be found."},
    {ERROR_TOO_MANY_OPEN_FILES, "Too many files are open."},
    {ERROR_ACCESS_DENIED, "Access was denied."},
    {ERROR_INVALID_HANDLE, "The handle is not valid."},
    {ERROR_NOT_ENOUGH_MEMORY, "There is not enough memory to complete the operation."},
    {ERROR_INVALID_DATA, "The data is not valid."},
    {ERROR_OUTOFMEMORY, "Memory ran out while completing the operation."},
    {ERROR_WRITE_FAULT, "The file could not be written."},
    {ERROR_READ_FAULT, "The file could not be read."},
    {ERROR_GEN_FAILURE, "The device or file system reported a failure."},
    {ERROR_SHARING_VIOLATION, "The file is in use by another process."},
    {ERROR_HANDLE_EOF, "The end of the file was reached."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_FILE_EXISTS, "The file already exists."},
    {ERROR_INVALID_PARAMETER, "A parameter is not valid."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_INSUFFICIENT_BUFFER, "The buffer is too small for the data."},
    {ERROR_INVALID_NAME, "The file name or path syntax is not valid."},
    {ERROR_NEGATIVE_SEEK, "The file position would be before the start of the file."},
    {ERROR_DISCARDED, "The memory block has been discarded."},
    {ERROR_NOT_LOCKED, "The memory block is not locked."},
    {ERROR_BAD_PATHNAME, "The path is not valid."},
    {ERROR_ALREADY_EXISTS, "The object already exists."},
    {ERROR_FILENAME_EXCED_RANGE, "The file name is too long."},
    {ERROR_NOT_OWNER, "The calling thread does not own the mutex."},
    {ERROR_MR_MID_NOT_FOUND, "There is no text for this message number."},
    {ERROR_INVALID_FLAGS, "The flags are not valid."},
    {ERROR_INVALID_WINDOW_HANDLE, "The window handle is not valid."},
    {ERROR_INVALID_MENU_HANDLE, "The menu handle is not valid."},
    {ERROR_INVALID_CURSOR_HANDLE, "The cursor handle is not valid."},
    {ERROR_CANNOT_FIND_WND_CLASS, "The window class could not be found."},
    {ERROR_WINDOW_OF_OTHER_THREAD, "The window belongs to another thread."},
    {ERROR_CLASS_ALREADY_EXISTS, "The window class is already registered."},
    {ERROR_CLASS_DOES_NOT_EXIST, "The window class does not exist."},
    {ERROR_CLASS_HAS_WINDOWS, "Windows of the class are still open."},
    {ERROR_INVALID_THREAD_ID, "The thread id is not valid."},
    {ERROR_TIMEOUT, "The operation timed out."},
    {ERROR_NOT_ENOUGH_QUOTA, "The message queue is full."},
};

// A linear search over the table; null for a code with no entry, which FormatMessageA reports as
// ERROR_MR_MID_NOT_FOUND.
const char* SystemText(DWORD code) {
    for (const ErrorText& e : kErrorTexts) {
        if (e.code == code) return e.text;
    }
    return nullptr;
}

// The n-th insert argument (1-based) as a raw pointer-sized value: from an
// array of pointer-sized values, or by walking a copy of the variable list
// (every argument slot is pointer-sized on the platforms we build for).
std::uintptr_t InsertValue(DWORD flags, va_list* arguments, int n) {
    // Here `arguments` is really an array of pointer-sized values, so insert %3 reads element 2.
    // The caller must supply at least n entries.
    if (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) {
        return reinterpret_cast<const std::uintptr_t*>(arguments)[n - 1];
    }
    // Each insert walks a fresh copy from the start, so the caller's list is never used up and "%2
    // %1" reads both values correctly: for %2 the loop reads two values and keeps the second.
    va_list walk;
    va_copy(walk, *arguments);
    std::uintptr_t value = 0;
    for (int i = 0; i < n; ++i) value = va_arg(walk, std::uintptr_t);
    va_end(walk);
    return value;
}

// Expands escapes and inserts of `source` into `out`; false for a malformed
// insert that needs arguments which were not given.
bool Expand(const char* source, DWORD flags, va_list* arguments, std::string& out) {
    const bool ignoreInserts = (flags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;
    for (const char* p = source; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        // A '%' that ends the string is copied as a plain '%'.
        char c = p[1];
        if (c == '\0') {
            out += '%';
            break;
        }
        // An insert number has one or two digits, so the highest is 99. "%12" is insert 12, and
        // "%123" is insert 12 followed by the character '3'.
        if (c >= '1' && c <= '9') {
            int n = c - '0';
            const char* q = p + 2;
            if (*q >= '0' && *q <= '9') n = n * 10 + (*q++ - '0');
            std::string format = "s";
            // "%1!x!" sets the format to "x". If the closing '!' is missing, the whole message
            // fails rather than being copied.
            if (*q == '!') {
                const char* end = std::strchr(q + 1, '!');
                if (!end) return false;
                format.assign(q + 1, end);
                q = end + 1;
            }
            // The insert is kept exactly as written, including any "!fmt!" part, for example
            // "%1!d!".
            if (ignoreInserts) {
                out.append(p, q);
            } else {
                if (!arguments) return false;
                std::uintptr_t value = InsertValue(flags, arguments, n);
                // With format "s" the value is read as a C string pointer; a null pointer prints
                // "(null)".
                if (format == "s") {
                    const char* text = reinterpret_cast<const char*>(value);
                    out += text ? text : "(null)";
                } else if (format == "d" || format == "i" || format == "u" || format == "x" || format == "X") {
                    char buffer[32];
                    std::string conversion = "%" + format;
                    // The value is cut down to unsigned before it is printed, so with "x" the
                    // value 255 prints "ff" and any high bits are lost.
                    std::snprintf(buffer, sizeof buffer, conversion.c_str(), static_cast<unsigned>(value));
                    out += buffer;
                } else {
                    return false;
                }
            }
            // The loop's ++p then lands on q, the first character after the insert.
            p = q - 1;
            continue;
        }
        switch (c) {
            case '0':
                out += '\0';  // marks the end; the trailing line break is not added
                return true;
            case 'n':
                out += "\r\n";
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            default:
                out += c;  // %% %. %! %space and any other character stand for themselves
                break;
        }
        // Skips the escape character that was just handled.
        ++p;
    }
    return true;
}

}  // namespace

// The pattern comes from `source` or from the error table. It is then expanded, cut at any %0, and
// either copied into the caller's buffer or into a new local block. The returned length never
// counts the terminating NUL.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD, LPSTR buffer, DWORD size,
                     va_list* arguments) {
    if (!buffer) return kernel::Fail(ERROR_INVALID_PARAMETER, DWORD{0});
    const char* pattern = nullptr;
    // When both flags are set, FROM_STRING takes priority.
    if (flags & FORMAT_MESSAGE_FROM_STRING) {
        pattern = static_cast<const char*>(source);
    } else if (flags & FORMAT_MESSAGE_FROM_SYSTEM) {
        const char* text = SystemText(messageId);
        if (!text) return kernel::Fail(ERROR_MR_MID_NOT_FOUND, DWORD{0});
        pattern = text;
    } else {
        // Message tables of modules are not offered.
        return kernel::Fail(ERROR_INVALID_PARAMETER, DWORD{0});
    }
    if (!pattern) return kernel::Fail(ERROR_INVALID_PARAMETER, DWORD{0});

    std::string text;
    if (!Expand(pattern, flags, arguments, text)) return kernel::Fail(ERROR_INVALID_PARAMETER, DWORD{0});
    // Only %0 can put a NUL into the text, because string inserts stop at their own NUL. Without a
    // %0, system texts get a line break added; string patterns do not.
    std::size_t end = text.find('\0');
    if (end != std::string::npos) {
        text.resize(end);
    } else if (flags & FORMAT_MESSAGE_FROM_SYSTEM) {
        text += "\r\n";
    }
    const DWORD length = static_cast<DWORD>(text.size());

    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // Here `size` is a minimum. For a length of 10 and size 64, 64 zeroed bytes are allocated;
        // for a length of 100 and size 64, 101 bytes are allocated.
        std::size_t bytes = std::max<std::size_t>(length + 1, size);
        char* block = static_cast<char*>(LocalAlloc(LMEM_ZEROINIT, bytes));
        if (!block) return kernel::Fail(ERROR_NOT_ENOUGH_MEMORY, DWORD{0});
        // Here `buffer` actually holds a char*. It receives a block that LocalAlloc recorded as
        // Local, so LocalFree accepts it.
        std::memcpy(block, text.c_str(), length + 1);
        *reinterpret_cast<char**>(buffer) = block;
        return length;
    }
    // `size` must include room for the NUL: a length of 10 needs a size of at least 11. A buffer
    // that is too small is left untouched.
    if (size < length + 1) return kernel::Fail(ERROR_INSUFFICIENT_BUFFER, DWORD{0});
    std::memcpy(buffer, text.c_str(), length + 1);
    return length;
}

}  // namespace plat
