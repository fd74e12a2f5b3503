// Choosing a device by part of its name, as the sound-input and MIDI functions do.
#pragma once

#include <cctype>
#include <string>

// Whether `name` holds `part`, case ignored (an empty part is in every name).
inline bool NameHolds(const std::string& name, const std::string& part)
{
    auto lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    return lower(name).find(lower(part)) != std::string::npos;
}
