/*
 * Wraps a std::string behind int lengths and positions, with -1 for a search that finds nothing.
 * Searches turn down a start outside the text, while Left and Mid pass their numbers through
 * Clamp, so bad ones shorten the result instead of throwing. A null C string counts as empty text.
 * Pointers from GetString and the conversion lead into m_text and hold only until the text changes
 * or the object goes.
 */
#pragma once
// 8-bit text in the ANSI code page, with the framework's names. It can hold
// zero bytes when built from a pointer and a length; as a C string it ends at
// the first one.
#include <string>
#include <utility>

class CString {
public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {}
    CString(const char* bytes, int length) : m_text(bytes, length > 0 ? length : 0) {}
    CString(const std::string& text) : m_text(text) {}
    CString(std::string&& text) : m_text(std::move(text)) {}

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    // Room for length bytes without copying on the way; memory is only
    // touched as the text fills it.
    void Preallocate(int length) { if (length > 0) m_text.reserve(static_cast<size_t>(length)); }
    const char* GetString() const { return m_text.c_str(); }
    operator const char*() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }
    // The index is not checked: it must lie in 0 to GetLength(), and GetLength() itself reads the
    // closing zero.
    char operator[](int index) const { return m_text[static_cast<size_t>(index)]; }

    CString& operator=(const char* text) { m_text = text ? text : ""; return *this; }
    CString& operator+=(const CString& more) { m_text += more.m_text; return *this; }
    CString& operator+=(const char* more) { if (more) m_text += more; return *this; }
    CString& operator+=(char c) { m_text += c; return *this; }
    void Append(const char* bytes, int length) { if (length > 0) m_text.append(bytes, length); }

    int Find(const char* sub, int start = 0) const
    {
        // A start equal to the length is allowed; only an empty sub is found there.
        if (start < 0 || start > GetLength())
            return -1;
        size_t at = m_text.find(sub, static_cast<size_t>(start));
        return at == std::string::npos ? -1 : static_cast<int>(at);
    }
    int Find(char c, int start = 0) const
    {
        if (start < 0 || start > GetLength())
            return -1;
        size_t at = m_text.find(c, static_cast<size_t>(start));
        return at == std::string::npos ? -1 : static_cast<int>(at);
    }
    int ReverseFind(char c) const
    {
        size_t at = m_text.rfind(c);
        return at == std::string::npos ? -1 : static_cast<int>(at);
    }
    CString Left(int count) const { return CString(m_text.substr(0, Clamp(count))); }
    CString Mid(int first) const { return CString(m_text.substr(Clamp(first))); }
    // Clamp limits count by the whole text and substr cuts it to what is left: Mid(3, 4) on
    // "hello" gives "lo".
    CString Mid(int first, int count) const { return CString(m_text.substr(Clamp(first), Clamp(count))); }

    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    friend bool operator!=(const CString& a, const CString& b) { return a.m_text != b.m_text; }
    friend CString operator+(CString a, const CString& b) { a += b; return a; }
    friend CString operator+(CString a, const char* b) { a += b; return a; }
    friend CString operator+(const char* a, const CString& b) { CString r(a); r += b; return r; }

private:
    size_t Clamp(int n) const
    {
        // Negative numbers go first: cast to size_t, -1 would be huge and end up as the full
        // length.
        if (n < 0)
            return 0;
        return static_cast<size_t>(n) > m_text.size() ? m_text.size() : static_cast<size_t>(n);
    }

    std::string m_text;
};
