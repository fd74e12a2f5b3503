// UTF-8 and the system's UTF-16, for the Windows sides of the platform layer.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

// UTF-8 to UTF-16; empty for null.
inline std::wstring Wide(const char* text)
{
    if (!text)
        return {};
    int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(length > 0 ? static_cast<size_t>(length) : 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    wide.resize(wcslen(wide.c_str()));
    return wide;
}

// `count` UTF-16 characters (all up to the terminating one when -1) to UTF-8.
inline std::string Narrow(const wchar_t* wide, int count = -1)
{
    int length = WideCharToMultiByte(CP_UTF8, 0, wide, count, nullptr, 0, nullptr, nullptr);
    std::string text(length > 0 ? static_cast<size_t>(length) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, count, text.data(), length, nullptr, nullptr);
    text.resize(strlen(text.c_str()));
    return text;
}
