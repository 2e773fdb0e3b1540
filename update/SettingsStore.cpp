#include "update/SettingsStore.h"

#include <cstring>

namespace {

const char kSettingsKeyPath[] = "software\\ririradoz\\zelmocodec\\update";

// Query, set, create subkey, enumerate, notify and read control: KEY_READ
// and KEY_WRITE.
constexpr REGSAM kSettingsRights = KEY_READ | KEY_WRITE;
static_assert(kSettingsRights == 0x2001F, "settings key access");

// Both builds keep the values in the 32-bit view, where the 32-bit program
// users run and the package's installer keep them.
#ifdef _WIN64
constexpr REGSAM kSettingsAccess = kSettingsRights | KEY_WOW64_32KEY;
#else
constexpr REGSAM kSettingsAccess = kSettingsRights;
#endif

LONG QuerySettingText(const SettingsKey& key, const char* valueName, char (&buffer)[kSettingBufferSize])
{
    DWORD type = REG_NONE;
    DWORD size = kSettingBufferSize;
    LONG rc = RegQueryValueExA(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    if (rc != ERROR_SUCCESS)
        return rc;
    // Expandable strings are taken as stored: the values only ever hold digits.
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return ERROR_INVALID_DATA;
    if (size == 0) {
        buffer[0] = '\0';
        return ERROR_SUCCESS;
    }
    // A text stored without its zero byte is not trusted, even though the
    // registry may have put one after it in the buffer.
    if (size > kSettingBufferSize || buffer[size - 1] != '\0')
        return ERROR_INVALID_DATA;
    return ERROR_SUCCESS;
}

}  // namespace

LONG OpenSettingsKey(SettingsKey& key)
{
    HKEY opened = nullptr;
    DWORD disposition = 0;
    LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSettingsKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              kSettingsAccess, nullptr, &opened, &disposition);
    if (rc == ERROR_SUCCESS)
        key.Attach(opened);
    return rc;
}

LONG ReadSettingText(const SettingsKey& key, const char* valueName, char (&buffer)[kSettingBufferSize])
{
    // Zero-filled, so whatever the call leaves unwritten reads as the end of
    // the text.
    std::memset(buffer, 0, sizeof(buffer));
    LONG rc = QuerySettingText(key, valueName, buffer);
    // Data that was refused may fill the buffer without a zero byte; leave
    // the empty text, so a caller that reads it anyway cannot run past it.
    if (rc != ERROR_SUCCESS)
        std::memset(buffer, 0, sizeof(buffer));
    return rc;
}

LONG WriteSettingText(const SettingsKey& key, const char* valueName, const char* text)
{
    if (!text)
        return ERROR_INVALID_PARAMETER;
    DWORD length = static_cast<DWORD>(std::strlen(text));
    return RegSetValueExA(key.get(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), length + 1);
}

void CloseSettingsKey(SettingsKey& key)
{
    key.Close();
}
