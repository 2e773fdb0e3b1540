#pragma once
// The notifier's persisted state: three short text values under one key of
// the local machine. Results are the registry's own codes (0 = success).
#include <windows.h>

// Names of the values under the key.
constexpr const char* kSettingToday = "today";
constexpr const char* kSettingLater = "later";
constexpr const char* kSettingVersion = "version";
// The package's installer records the version it installed here; the
// notifier only reads it.
constexpr const char* kSettingInstalled = "installed";

// Every read goes into a caller's buffer of this size: a text holds at most
// 259 characters and its terminating zero.
constexpr DWORD kSettingBufferSize = 260;

// Holds at most one open key handle and closes it when it goes out of scope.
class SettingsKey {
public:
    SettingsKey() = default;
    ~SettingsKey() { Close(); }
    SettingsKey(const SettingsKey&) = delete;
    SettingsKey& operator=(const SettingsKey&) = delete;

    HKEY get() const { return m_key; }
    bool IsOpen() const { return m_key != nullptr; }

    // Takes ownership of an open handle, closing the one held before.
    void Attach(HKEY key)
    {
        Close();
        m_key = key;
    }
    void Close()
    {
        if (m_key) {
            RegCloseKey(m_key);
            m_key = nullptr;
        }
    }

private:
    HKEY m_key = nullptr;
};

// Creates or opens the key for reading and writing. On success the holder
// takes the handle; on failure it is left as it was.
LONG OpenSettingsKey(SettingsKey& key);

// Reads a string value into the buffer, which ends up holding its text
// followed by zero bytes; on failure, the empty text. Values of other types,
// and data not ending in a zero byte, give ERROR_INVALID_DATA; data longer
// than the buffer gives ERROR_MORE_DATA.
LONG ReadSettingText(const SettingsKey& key, const char* valueName, char (&buffer)[kSettingBufferSize]);

// Stores the text and exactly one terminating zero as REG_SZ.
LONG WriteSettingText(const SettingsKey& key, const char* valueName, const char* text);

// Closes the held handle, if any, and empties the holder.
void CloseSettingsKey(SettingsKey& key);
