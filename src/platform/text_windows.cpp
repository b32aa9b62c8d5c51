/*
 * Converts text between UTF-8 and UTF-16 by measuring first and filling second, and answers
 * questions about the console and standard handles.
 */
#include "platform/text_windows.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace binario {

std::string utf8_from_wide(const wchar_t* testo) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, testo, -1, nullptr, 0, nullptr, nullptr);
    // The count includes the closing zero: "abc" gives 4, and the string is cut back to 3. Empty
    // text gives 1 and a failed conversion 0, so both return an empty string.
    if (n <= 1) return std::string();
    std::string s(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, testo, -1, s.data(), n, nullptr, nullptr);
    s.resize(static_cast<size_t>(n - 1));
    return s;
}

std::wstring wide_from_utf8(const std::string& testo) {
    // Length -1 means up to the first zero, so anything after a zero inside `testo` is dropped.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, testo.c_str(), -1, nullptr, 0);
    if (n <= 1) return std::wstring();
    std::wstring s(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, testo.c_str(), -1, s.data(), n);
    s.resize(static_cast<size_t>(n - 1));
    return s;
}

void prepare_console() {
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool has_console() {
    if (::GetConsoleWindow() == nullptr) return false;
    // A console made for this process alone (a double click on the program) has
    // only this process attached.
    DWORD processi[2];
    // When more processes are attached than the array holds, the call returns their number, so two
    // slots are enough.
    return ::GetConsoleProcessList(processi, 2) > 1;
}

bool output_reaches_no_one(void* uscita) {
    const DWORD tipo = uscita == nullptr || uscita == INVALID_HANDLE_VALUE
                           ? FILE_TYPE_UNKNOWN
                           : ::GetFileType(static_cast<HANDLE>(uscita));
    if (tipo == FILE_TYPE_DISK || tipo == FILE_TYPE_PIPE) return false;
    return !has_console();
}

}  // namespace binario
