// The settings store on Wine's real registry. Each case runs in its own copy
// of the prefix (ctest runs it with wine-run --fresh), so the key starts absent;
// values are planted and checked byte for byte with the registry's own calls.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <cstring>
#include <string>

#include "update/NumberRules.h"
#include "update/SettingsStore.h"

namespace {

const char kKeyPath[] = "software\\ririradoz\\zelmocodec\\update";
const char kVendorPath[] = "software\\ririradoz";
// Where the program keeps its settings, in either build: the 32-bit view.
const REGSAM kView = KEY_WOW64_32KEY;

struct StoredValue {
    LONG result;
    DWORD type;
    std::string bytes;
};

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HKEY vendor = nullptr;
        LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kVendorPath, 0, KEY_READ | kView, &vendor);
        if (rc == ERROR_SUCCESS)
            RegCloseKey(vendor);
        ASSERT_EQ(rc, ERROR_FILE_NOT_FOUND) << "the key is left from another run: use a fresh prefix (wine-run --fresh)";
    }

    void TearDown() override
    {
        if (m_dacl) {
            SetKeyDacl(m_dacl, "D:P(A;OICI;KA;;;WD)");
            RegCloseKey(m_dacl);
        }
        HKEY vendor = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kVendorPath, 0, KEY_ALL_ACCESS | kView, &vendor) == ERROR_SUCCESS) {
            RegDeleteTreeA(vendor, nullptr);
            RegCloseKey(vendor);
            RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kVendorPath, kView, 0);
        }
    }

    // Stores exactly these bytes. A non-zero byte after them keeps the
    // registry from counting a string's terminating zero that is not there.
    static void Plant(const char* name, DWORD type, const std::string& bytes)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKeyPath, 0, nullptr, 0, KEY_SET_VALUE | kView, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        std::string data = bytes + '\xFF';
        LONG rc = RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                 static_cast<DWORD>(bytes.size()));
        RegCloseKey(key);
        ASSERT_EQ(rc, ERROR_SUCCESS) << name;
    }

    static StoredValue Stored(const char* name)
    {
        StoredValue value = {ERROR_SUCCESS, REG_NONE, std::string()};
        HKEY key = nullptr;
        value.result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKeyPath, 0, KEY_QUERY_VALUE | kView, &key);
        if (value.result != ERROR_SUCCESS)
            return value;
        DWORD size = 0;
        value.result = RegQueryValueExA(key, name, nullptr, &value.type, nullptr, &size);
        if (value.result == ERROR_SUCCESS) {
            value.bytes.resize(size);
            value.result = RegQueryValueExA(key, name, nullptr, &value.type, reinterpret_cast<BYTE*>(&value.bytes[0]), &size);
            value.bytes.resize(size);
        }
        RegCloseKey(key);
        return value;
    }

    static bool SetKeyDacl(HKEY key, const char* sddl)
    {
        PSECURITY_DESCRIPTOR sd = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &sd, nullptr))
            return false;
        LONG rc = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, sd);
        LocalFree(sd);
        return rc == ERROR_SUCCESS;
    }

    // Gives the key a DACL that lets everyone read and nobody write. The
    // handle kept here still may change the DACL, to put it back afterwards.
    void MakeKeyReadOnly()
    {
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKeyPath, 0, WRITE_DAC | READ_CONTROL | kView, &m_dacl), ERROR_SUCCESS);
        ASSERT_TRUE(SetKeyDacl(m_dacl, "D:P(A;OICI;KR;;;WD)"));
    }

    static bool HandleIsOpen(HKEY key)
    {
        DWORD size = 0;
        return RegQueryValueExA(key, "no such value", nullptr, nullptr, nullptr, &size) != ERROR_INVALID_HANDLE;
    }

    // Opened with the right to change the key's DACL, which it keeps
    // whatever DACL it sets; TearDown gives everyone full access back.
    HKEY m_dacl = nullptr;
};

// A read buffer with room after its 260 bytes, filled with a canary that no
// read may touch.
struct GuardedBuffer {
    static const size_t kGuard = 64;
    static const unsigned char kCanary = 0xCD;
    char bytes[kSettingBufferSize + kGuard];

    GuardedBuffer() { std::memset(bytes, kCanary, sizeof(bytes)); }
    char (&read())[kSettingBufferSize] { return *reinterpret_cast<char(*)[kSettingBufferSize]>(bytes); }
    // The read part holds these bytes, then zero bytes up to its end.
    bool Holds(const std::string& data) const
    {
        if (data.size() > kSettingBufferSize || data.compare(0, std::string::npos, bytes, data.size()) != 0)
            return false;
        for (size_t i = data.size(); i < kSettingBufferSize; ++i) {
            if (bytes[i] != '\0')
                return false;
        }
        return true;
    }
    bool GuardIntact() const
    {
        for (size_t i = kSettingBufferSize; i < sizeof(bytes); ++i) {
            if (static_cast<unsigned char>(bytes[i]) != kCanary)
                return false;
        }
        return true;
    }
};

TEST_F(SettingsStoreTest, FirstOpenCreatesTheKeyWhereNoValueExistsYet)
{
    SettingsKey key;
    ASSERT_EQ(OpenSettingsKey(key), ERROR_SUCCESS);
    EXPECT_TRUE(key.IsOpen());

    HKEY created = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKeyPath, 0, KEY_READ | kView, &created), ERROR_SUCCESS);
    RegCloseKey(created);
    // Only a key that is kept across restarts takes a child that is kept too.
    HKEY child = nullptr;
    EXPECT_EQ(RegCreateKeyExA(key.get(), "child", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &child,
                              nullptr),
              ERROR_SUCCESS);
    if (child)
        RegCloseKey(child);

    for (const char* name : {kSettingToday, kSettingLater, kSettingVersion}) {
        char buffer[kSettingBufferSize];
        std::memset(buffer, 'x', sizeof(buffer));
        EXPECT_EQ(ReadSettingText(key, name, buffer), ERROR_FILE_NOT_FOUND) << name;
    }

    // The next run opens what the first one created.
    SettingsKey again;
    EXPECT_EQ(OpenSettingsKey(again), ERROR_SUCCESS);
}

TEST_F(SettingsStoreTest, ReadsWhateverIsStoredByTheRulesWithoutOverrunOrChange)
{
    struct Case {
        const char* name;
        DWORD type;
        std::string bytes;
        LONG result;
        std::string text;  // on success
        int32_t number;    // ParseDecimal of the text
    };
    using std::string;
    const Case cases[] = {
        {"sz", REG_SZ, string("20261215\0", 9), ERROR_SUCCESS, "20261215", 20261215},
        {"expand digits", REG_EXPAND_SZ, string("20261222\0", 9), ERROR_SUCCESS, "20261222", 20261222},
        {"expand variable", REG_EXPAND_SZ, string("%SystemRoot%7\0", 14), ERROR_SUCCESS, "%SystemRoot%7", 0},
        {"negative", REG_SZ, string("-3\0", 3), ERROR_SUCCESS, "-3", -3},
        {"spaces", REG_SZ, string("  20261215\0", 11), ERROR_SUCCESS, "  20261215", 20261215},
        {"dashes", REG_SZ, string("2026-12-15\0", 11), ERROR_SUCCESS, "2026-12-15", 2026},
        {"letters", REG_SZ, string("abc\0", 4), ERROR_SUCCESS, "abc", 0},
        {"empty", REG_SZ, string(), ERROR_SUCCESS, "", 0},
        {"only zero", REG_SZ, string("\0", 1), ERROR_SUCCESS, "", 0},
        {"two texts", REG_SZ, string("12\0" "34\0", 6), ERROR_SUCCESS, "12", 12},
        {"259 chars", REG_SZ, string(259, '9') + '\0', ERROR_SUCCESS, string(259, '9'), INT32_MAX},
        {"260 chars", REG_SZ, string(260, '9') + '\0', ERROR_MORE_DATA, "", 0},
        {"260 unterminated", REG_SZ, string(260, '1'), ERROR_INVALID_DATA, "", 0},
        {"huge", REG_SZ, string(100000, '5') + '\0', ERROR_MORE_DATA, "", 0},
        {"unterminated", REG_SZ, string("20261215", 8), ERROR_INVALID_DATA, "", 0},
        {"one char", REG_SZ, string("7", 1), ERROR_INVALID_DATA, "", 0},
        {"dword", REG_DWORD, string("\x0f\x27\x00\x00", 4), ERROR_INVALID_DATA, "", 0},
        {"qword", REG_QWORD, string("12345678", 8), ERROR_INVALID_DATA, "", 0},
        {"binary", REG_BINARY, string("12\0", 3), ERROR_INVALID_DATA, "", 0},
        {"binary full", REG_BINARY, string(260, '\xFF'), ERROR_INVALID_DATA, "", 0},
        {"binary over", REG_BINARY, string(261, '\xFF'), ERROR_MORE_DATA, "", 0},
        {"multi", REG_MULTI_SZ, string("12\0\0", 4), ERROR_INVALID_DATA, "", 0},
        {"none", REG_NONE, string("12\0", 3), ERROR_INVALID_DATA, "", 0},
        {"garbage", REG_SZ, string("\x01\x7f\xe9 5\0", 6), ERROR_SUCCESS, "\x01\x7f\xe9 5", 0},
    };
    for (const Case& c : cases)
        Plant(c.name, c.type, c.bytes);

    SettingsKey key;
    ASSERT_EQ(OpenSettingsKey(key), ERROR_SUCCESS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoredValue before = Stored(c.name);
        ASSERT_EQ(before.result, ERROR_SUCCESS);
        ASSERT_EQ(before.bytes, c.bytes) << "planted as asked";

        GuardedBuffer buffer;
        EXPECT_EQ(ReadSettingText(key, c.name, buffer.read()), c.result);
        EXPECT_TRUE(buffer.GuardIntact());
        // The stored data on a zero-filled buffer; a refused value leaves
        // the empty text.
        EXPECT_TRUE(buffer.Holds(c.result == ERROR_SUCCESS ? c.bytes : std::string()));
        if (c.result == ERROR_SUCCESS) {
            EXPECT_EQ(std::string(buffer.bytes), c.text);
            EXPECT_EQ(ParseDecimal(buffer.bytes), c.number);
        }

        StoredValue after = Stored(c.name);
        EXPECT_EQ(after.type, c.type);
        EXPECT_EQ(after.bytes, c.bytes);
    }
}

TEST_F(SettingsStoreTest, AMissingValueOrAnEmptyHolderReadsNothing)
{
    SettingsKey key;
    GuardedBuffer buffer;
    EXPECT_EQ(ReadSettingText(key, kSettingToday, buffer.read()), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WriteSettingText(key, kSettingToday, "20261215"), ERROR_INVALID_HANDLE);

    ASSERT_EQ(OpenSettingsKey(key), ERROR_SUCCESS);
    EXPECT_EQ(ReadSettingText(key, kSettingLater, buffer.read()), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(WriteSettingText(key, kSettingToday, "20261215"), ERROR_SUCCESS);

    CloseSettingsKey(key);
    EXPECT_FALSE(key.IsOpen());
    EXPECT_EQ(ReadSettingText(key, kSettingToday, buffer.read()), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WriteSettingText(key, kSettingToday, "20270101"), ERROR_INVALID_HANDLE);
    CloseSettingsKey(key);  // closing an empty holder does nothing
    EXPECT_FALSE(key.IsOpen());
    EXPECT_TRUE(buffer.GuardIntact());

    EXPECT_EQ(Stored(kSettingToday).bytes, std::string("20261215\0", 9));
}

TEST_F(SettingsStoreTest, WritesStoreTheTextAndExactlyOneZeroByte)
{
    // Whatever was there before is replaced whole; neighbours stay as they were.
    Plant(kSettingToday, REG_SZ, std::string(300, '8') + '\0');
    Plant(kSettingVersion, REG_DWORD, std::string("\x0c\0\0\0", 4));
    Plant("neighbour", REG_SZ, std::string("keep\0", 5));

    const std::string longest(259, '4');
    struct Case {
        const char* name;
        const char* text;
        std::string stored;
        int32_t number;
    } cases[] = {
        {kSettingVersion, "-3", std::string("-3\0", 3), -3},
        {kSettingToday, "20261215", std::string("20261215\0", 9), 20261215},
        {kSettingLater, "20261222", std::string("20261222\0", 9), 20261222},
        {"empty", "", std::string("\0", 1), 0},
        {"longest", longest.c_str(), longest + '\0', INT32_MAX},
    };

    SettingsKey key;
    ASSERT_EQ(OpenSettingsKey(key), ERROR_SUCCESS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(WriteSettingText(key, c.name, c.text), ERROR_SUCCESS);
        StoredValue stored = Stored(c.name);
        EXPECT_EQ(stored.type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(stored.bytes, c.stored);

        GuardedBuffer buffer;
        ASSERT_EQ(ReadSettingText(key, c.name, buffer.read()), ERROR_SUCCESS);
        EXPECT_STREQ(buffer.bytes, c.text);
        EXPECT_EQ(ParseDecimal(buffer.bytes), c.number);
    }
    EXPECT_EQ(Stored("neighbour").bytes, std::string("keep\0", 5));
    EXPECT_EQ(WriteSettingText(key, "null", nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Stored("null").result, ERROR_FILE_NOT_FOUND);
}

TEST_F(SettingsStoreTest, HolderKeepsOneHandleAndClosesIt)
{
    HKEY outlived = nullptr;
    {
        SettingsKey scoped;
        ASSERT_EQ(OpenSettingsKey(scoped), ERROR_SUCCESS);
        outlived = scoped.get();
        EXPECT_TRUE(HandleIsOpen(outlived));
    }
    EXPECT_FALSE(HandleIsOpen(outlived)) << "closed when the holder went out of scope";

    SettingsKey key;
    ASSERT_EQ(OpenSettingsKey(key), ERROR_SUCCESS);
    HKEY first = key.get();
    ASSERT_EQ(OpenSettingsKey(key), ERROR_SUCCESS);
    EXPECT_NE(key.get(), first);
    EXPECT_TRUE(HandleIsOpen(key.get()));
    EXPECT_FALSE(HandleIsOpen(first)) << "a second open closes the handle held before";

    HKEY last = key.get();
    CloseSettingsKey(key);
    EXPECT_EQ(key.get(), nullptr);
    EXPECT_FALSE(HandleIsOpen(last));
}

TEST_F(SettingsStoreTest, OpenAsksForReadAndWriteAccessAndNoMore)
{
    {
        SettingsKey key;
        ASSERT_EQ(OpenSettingsKey(key), ERROR_SUCCESS);
    }
    // Rights granted to everyone on the existing key, and the open's result.
    struct Case {
        const char* dacl;
        LONG result;
    } cases[] = {
        {"D:P(A;OICI;0x2001f;;;WD)", ERROR_SUCCESS},      // read and write, exactly
        {"D:P(A;OICI;0x2001d;;;WD)", ERROR_ACCESS_DENIED},  // no set value
        {"D:P(A;OICI;0x2001b;;;WD)", ERROR_ACCESS_DENIED},  // no create subkey
        {"D:P(A;OICI;0x2000f;;;WD)", ERROR_ACCESS_DENIED},  // no notify
        {"D:P(A;OICI;0x20017;;;WD)", ERROR_ACCESS_DENIED},  // no enumerate subkeys
        {"D:P(A;OICI;0x2001e;;;WD)", ERROR_ACCESS_DENIED},  // no query value
    };
    // Read control is left out: the key's owner has it whatever the DACL says.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKeyPath, 0, WRITE_DAC | READ_CONTROL | kView, &m_dacl), ERROR_SUCCESS);
    for (const Case& c : cases) {
        ASSERT_TRUE(SetKeyDacl(m_dacl, c.dacl)) << c.dacl;
        SettingsKey key;
        EXPECT_EQ(OpenSettingsKey(key), c.result) << c.dacl;
        EXPECT_EQ(key.IsOpen(), c.result == ERROR_SUCCESS) << c.dacl;
    }
}

TEST_F(SettingsStoreTest, AKeyWithoutWriteAccessCannotBeOpened)
{
    {
        SettingsKey key;
        ASSERT_EQ(OpenSettingsKey(key), ERROR_SUCCESS);
        ASSERT_EQ(WriteSettingText(key, kSettingVersion, "12"), ERROR_SUCCESS);
    }
    MakeKeyReadOnly();

    SettingsKey key;
    EXPECT_EQ(OpenSettingsKey(key), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(key.IsOpen());

    // The key is still there and readable; nothing in it changed.
    StoredValue version = Stored(kSettingVersion);
    EXPECT_EQ(version.result, ERROR_SUCCESS);
    EXPECT_EQ(version.bytes, std::string("12\0", 3));
}

}  // namespace
