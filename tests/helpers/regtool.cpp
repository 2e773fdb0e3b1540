// Reads and writes registry values byte for byte, for the tests.
//   regtool.exe get KEY VALUE          -> {"result": code, "type": n, "hex": "..."}
//   regtool.exe set KEY VALUE TYPE HEX -> writes exactly those bytes with that type
//   regtool.exe delete KEY [VALUE]     -> deletes the value, or the key and its subkeys
//   regtool.exe readonly KEY           -> gives the key a read-only DACL (it must exist)
//   regtool.exe exists KEY             -> {"result": code}
// KEY starts with HKLM\ or HKCU\ (the tool's own view), or HKLM32\ or
// HKLM64\ (that view of the local machine, whatever the tool's build).
// Exit 0 when the operation succeeded.
//   regtool.exe --serve                -> answers such calls one a line (ServeCalls.h)
#include <windows.h>
#include <sddl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ServeCalls.h"

namespace {

bool SplitKey(const char* full, HKEY* root, REGSAM* view, std::string* path)
{
    const struct {
        const char* prefix;
        HKEY root;
        REGSAM view;
    } roots[] = {
        {"HKLM\\", HKEY_LOCAL_MACHINE, 0},
        {"HKCU\\", HKEY_CURRENT_USER, 0},
        {"HKLM32\\", HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY},
        {"HKLM64\\", HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY},
    };
    for (const auto& r : roots) {
        const size_t n = std::strlen(r.prefix);
        if (!_strnicmp(full, r.prefix, n)) {
            *root = r.root;
            *view = r.view;
            *path = full + n;
            return true;
        }
    }
    return false;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int Usage()
{
    std::fprintf(stderr, "usage: regtool.exe get|set|delete|readonly|exists KEY [VALUE [TYPE HEX]]\n");
    return 2;
}

}  // namespace

int Call(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    HKEY root;
    REGSAM view;
    std::string path;
    if (!SplitKey(argv[2], &root, &view, &path))
        return Usage();
    const char* op = argv[1];

    if (!std::strcmp(op, "get") && argc == 4) {
        HKEY key;
        LONG rc = RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE | view, &key);
        DWORD type = 0;
        std::vector<unsigned char> data;
        if (rc == ERROR_SUCCESS) {
            DWORD size = 0;
            rc = RegQueryValueExA(key, argv[3], nullptr, &type, nullptr, &size);
            if (rc == ERROR_SUCCESS) {
                data.resize(size);
                rc = RegQueryValueExA(key, argv[3], nullptr, &type, data.data(), &size);
                data.resize(size);
            }
            RegCloseKey(key);
        }
        std::printf("{\"result\": %ld, \"type\": %lu, \"hex\": \"", rc, static_cast<unsigned long>(type));
        for (unsigned char b : data)
            std::printf("%02x", b);
        std::printf("\"}\n");
        return rc == ERROR_SUCCESS ? 0 : 1;
    }
    if (!std::strcmp(op, "set") && argc == 6) {
        std::vector<unsigned char> data;
        const char* hex = argv[5];
        size_t n = std::strlen(hex);
        if (n % 2)
            return Usage();
        for (size_t i = 0; i < n; i += 2) {
            int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
            if (hi < 0 || lo < 0)
                return Usage();
            data.push_back(static_cast<unsigned char>(hi * 16 + lo));
        }
        // RegSetValueExA counts a string's terminating zero when it sits just
        // after the data; a non-zero byte there keeps the length exact.
        DWORD size = static_cast<DWORD>(data.size());
        data.push_back(0xFF);
        HKEY key;
        LONG rc = RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &key, nullptr);
        if (rc == ERROR_SUCCESS) {
            rc = RegSetValueExA(key, argv[3], 0, std::strtoul(argv[4], nullptr, 0), data.data(), size);
            RegCloseKey(key);
        }
        std::printf("{\"result\": %ld}\n", rc);
        return rc == ERROR_SUCCESS ? 0 : 1;
    }
    if (!std::strcmp(op, "delete") && (argc == 3 || argc == 4)) {
        LONG rc;
        if (argc == 4) {
            HKEY key;
            rc = RegOpenKeyExA(root, path.c_str(), 0, KEY_SET_VALUE | view, &key);
            if (rc == ERROR_SUCCESS) {
                rc = RegDeleteValueA(key, argv[3]);
                RegCloseKey(key);
            }
        } else {
            // Takes the key itself with its subkeys, in its view.
            HKEY key;
            rc = RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS | view, &key);
            if (rc == ERROR_SUCCESS) {
                rc = RegDeleteTreeA(key, nullptr);
                RegCloseKey(key);
                if (rc == ERROR_SUCCESS)
                    rc = RegDeleteKeyExA(root, path.c_str(), view, 0);
            }
        }
        std::printf("{\"result\": %ld}\n", rc);
        return rc == ERROR_SUCCESS ? 0 : 1;
    }
    if (!std::strcmp(op, "readonly") && argc == 3) {
        HKEY key;
        LONG rc = RegOpenKeyExA(root, path.c_str(), 0, WRITE_DAC | READ_CONTROL | view, &key);
        if (rc == ERROR_SUCCESS) {
            PSECURITY_DESCRIPTOR sd = nullptr;
            // Everyone may read; nobody may write.
            if (ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;OICI;KR;;;WD)", SDDL_REVISION_1, &sd, nullptr)) {
                rc = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, sd);
                LocalFree(sd);
            } else {
                rc = static_cast<LONG>(GetLastError());
            }
            RegCloseKey(key);
        }
        std::printf("{\"result\": %ld}\n", rc);
        return rc == ERROR_SUCCESS ? 0 : 1;
    }
    if (!std::strcmp(op, "exists") && argc == 3) {
        HKEY key;
        LONG rc = RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE | view, &key);
        if (rc == ERROR_SUCCESS)
            RegCloseKey(key);
        std::printf("{\"result\": %ld}\n", rc);
        return rc == ERROR_SUCCESS ? 0 : 1;
    }
    return Usage();
}

int main(int argc, char** argv)
{
    if (argc == 2 && !std::strcmp(argv[1], "--serve"))
        return ServeCalls(argv[0], Call);
    return Call(argc, argv);
}
