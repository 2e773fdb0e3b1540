// Reads a top-level window as a screen reader does, through Active
// Accessibility: the name of the window's client object, then each child
// window in tab order (the z-order) with its class, id, style, MSAA name and
// state. Wine's proxies give names but no roles, so the class and the style
// stand in for the role. Also the focus-cue state of the window.
//   msaa_info.exe TITLE
// Exit 0 with the JSON when found, 1 with {"found": false} otherwise.
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <string>

namespace {

// Spelt out: mingw's import library resolves IID_IAccessible to a thunk.
const IID kIidAccessible = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// A JSON string of UTF-16 text, exact whatever the code page.
std::string JsonWide(const wchar_t* text, size_t length)
{
    std::string out = "\"";
    for (size_t i = 0; i < length; ++i) {
        unsigned c = static_cast<unsigned>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        }
    }
    return out + "\"";
}

std::string ClassName(HWND hwnd)
{
    char text[256] = {};
    int n = GetClassNameA(hwnd, text, sizeof text);
    return std::string(text, n > 0 ? n : 0);
}

// The client object's name and state, as a screen reader asks for them:
// "name": null when the object has none, "state": -1 when it cannot be asked.
std::string Accessible(HWND hwnd)
{
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), kIidAccessible,
                                          reinterpret_cast<void**>(&object))) || !object)
        return "\"name\": null, \"state\": -1";
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    std::string out = "\"name\": ";
    BSTR name = nullptr;
    if (object->get_accName(self, &name) == S_OK && name) {
        out += JsonWide(name, SysStringLen(name));
        SysFreeString(name);
    } else {
        out += "null";
    }
    VARIANT state;
    VariantInit(&state);
    long stateBits = -1;
    if (object->get_accState(self, &state) == S_OK && state.vt == VT_I4)
        stateBits = state.lVal;
    VariantClear(&state);
    object->Release();
    return out + ", \"state\": " + std::to_string(stateBits);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: msaa_info.exe TITLE\n");
        return 2;
    }
    HWND hwnd = FindWindowA(nullptr, argv[1]);
    if (!hwnd) {
        std::printf("{\"found\": false}\n");
        return 1;
    }
    CoInitialize(nullptr);
    DWORD_PTR uiState = 0;
    SendMessageTimeoutA(hwnd, WM_QUERYUISTATE, 0, 0, SMTO_ABORTIFHUNG, 2000, &uiState);
    std::string json = "{\"found\": true, " + Accessible(hwnd) + ", \"uiState\": " +
                       std::to_string(static_cast<unsigned long>(uiState)) + ", \"children\": [";
    bool first = true;
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char fields[160];
        std::snprintf(fields, sizeof fields, "\"id\": %d, \"style\": %lu, \"visible\": %s, ", GetDlgCtrlID(child),
                      static_cast<unsigned long>(GetWindowLongA(child, GWL_STYLE)),
                      IsWindowVisible(child) ? "true" : "false");
        json += first ? "\n  {" : ",\n  {";
        first = false;
        std::string cls = ClassName(child);
        json += "\"class\": \"" + cls + "\", " + fields + Accessible(child) + "}";
    }
    json += "]}\n";
    std::fwrite(json.data(), 1, json.size(), stdout);
    CoUninitialize();
    return 0;
}
