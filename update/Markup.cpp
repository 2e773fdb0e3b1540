#include "update/Markup.h"

#include <cstring>
#include <string>
#include <utility>

// pugixml reads the structure; names and data are sliced from the original
// bytes by the nodes' offsets, because pugixml (even with parse_minimal)
// drops comments inside data and we want them kept raw.
//
// Double-byte characters: pugixml knows nothing of them, so it reads a copy
// in which every trail byte is replaced by a byte that means nothing in XML.
// A trail byte that looks like '<' or ']' then cannot start or end markup.
// All structural scans below run on that copy as well; the bytes handed out
// always come from the original text. Without lead bytes in the code page
// the copy is not made.

namespace {

const size_t npos = static_cast<size_t>(-1);
// Outside ASCII: pugixml takes it as an ordinary name or text byte.
const char kNeutralTrailByte = '\x80';

bool StartsWith(const char* s, size_t n, size_t at, const char* literal)
{
    size_t length = std::strlen(literal);
    return at <= n && n - at >= length && std::memcmp(s + at, literal, length) == 0;
}

// First place of literal at or after from, or npos. Linear: memchr for the
// first byte, then a short compare.
size_t FindLiteral(const char* s, size_t n, size_t from, const char* literal)
{
    size_t length = std::strlen(literal);
    while (from < n && n - from >= length) {
        const void* hit = std::memchr(s + from, literal[0], n - from - length + 1);
        if (!hit)
            return npos;
        size_t at = static_cast<size_t>(static_cast<const char*>(hit) - s);
        if (std::memcmp(s + at, literal, length) == 0)
            return at;
        from = at + 1;
    }
    return npos;
}

size_t FindByte(const char* s, size_t n, size_t from, char c)
{
    if (from >= n)
        return npos;
    const void* hit = std::memchr(s + from, c, n - from);
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - s) : npos;
}

// The '>' that closes the tag whose '<' is at lt; quoted attribute values
// may hold '>'.
size_t TagEnd(const char* s, size_t n, size_t lt)
{
    for (size_t i = lt + 1; i < n; ++i) {
        char c = s[i];
        if (c == '>')
            return i;
        if (c == '"' || c == '\'') {
            i = FindByte(s, n, i + 1, c);
            if (i == npos)
                return npos;
        }
    }
    return npos;
}

// The '>' that closes a "<!" declaration at lt (a document type declaration
// with its internal subset, in brackets, which may hold quotes, comments and
// processing instructions).
size_t DeclarationEnd(const char* s, size_t n, size_t lt)
{
    int brackets = 0;
    for (size_t i = lt + 2; i < n; ++i) {
        char c = s[i];
        if (c == '"' || c == '\'') {
            i = FindByte(s, n, i + 1, c);
        } else if (StartsWith(s, n, i, "<!--")) {
            i = FindLiteral(s, n, i + 4, "-->");
            if (i != npos)
                i += 2;
        } else if (StartsWith(s, n, i, "<?")) {
            i = FindLiteral(s, n, i + 2, "?>");
            if (i != npos)
                i += 1;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            --brackets;
        } else if (c == '>' && brackets <= 0) {
            return i;
        }
        if (i == npos)
            return npos;
    }
    return npos;
}

// Where the markup at lt ends (just past it) when it is a comment, a CDATA
// section or a processing instruction; 0 when it is none of these; npos
// when it is one that is not closed.
size_t SkipInertMarkup(const char* s, size_t n, size_t lt)
{
    size_t end;
    if (StartsWith(s, n, lt, "<!--"))
        end = FindLiteral(s, n, lt + 4, "-->");
    else if (StartsWith(s, n, lt, "<![CDATA["))
        end = FindLiteral(s, n, lt + 9, "]]>");
    else if (StartsWith(s, n, lt, "<?"))
        end = FindLiteral(s, n, lt + 2, "?>");
    else
        return 0;
    if (end == npos)
        return npos;
    return end + (s[end] == '?' ? 2 : 3);
}

// Just past the root element's end tag, or 0 when the text has none. Only
// used after pugixml refused the whole text, to tell an error after the root
// (ignored: nothing after the root is read) from one inside it.
size_t FindRootEnd(const char* s, size_t n)
{
    int depth = 0;
    size_t i = 0;
    for (;;) {
        size_t lt = FindByte(s, n, i, '<');
        if (lt == npos)
            return 0;
        size_t next = SkipInertMarkup(s, n, lt);
        if (next == npos)
            return 0;
        if (next != 0) {
            i = next;
            continue;
        }
        if (StartsWith(s, n, lt, "<!")) {
            size_t gt = DeclarationEnd(s, n, lt);
            if (gt == npos)
                return 0;
            i = gt + 1;
            continue;
        }
        size_t gt = TagEnd(s, n, lt);
        if (gt == npos)
            return 0;
        if (s[lt + 1] == '/') {
            if (--depth <= 0)
                return depth == 0 ? gt + 1 : 0;
        } else if (s[gt - 1] == '/') {
            if (depth == 0)
                return gt + 1;
        } else {
            ++depth;
        }
        i = gt + 1;
    }
}

bool IsDataBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The five predefined references; nothing else is decoded.
struct Entity {
    const char* tail;  // the bytes after '&'
    char value;
};
const Entity kEntities[] = {{"lt;", '<'}, {"amp;", '&'}, {"gt;", '>'}, {"apos;", '\''}, {"quot;", '"'}};

}  // namespace

CMarkup::CMarkup() : m_leadBytes(ThreadLeadBytes())
{
    Clear();
}

CMarkup::CMarkup(const LeadByteTable& leadBytes) : m_leadBytes(leadBytes)
{
    Clear();
}

void CMarkup::Clear()
{
    m_doc.reset();
    m_source.Empty();
    m_begin = 0;
    m_size = 0;
    m_masked.clear();
    m_root = pugi::xml_node();
    m_parent = m_doc;
    m_current = pugi::xml_node();
    m_remembered = pugi::xml_node();
    m_stoppedAt = npos;
    m_stopStatus = pugi::status_ok;
}

bool CMarkup::Refuse(size_t at, pugi::xml_parse_status status)
{
    Clear();
    m_stoppedAt = at;
    m_stopStatus = status;
    return false;
}

bool CMarkup::LoadText(CString text)
{
    Clear();
    m_source = std::move(text);
    const char* source = m_source.GetString();
    // The text ends at its first zero byte, as a C string would.
    size_t length = std::strlen(source);

    if (m_leadBytes.any) {
        m_masked.assign(source, length);
        for (size_t i = 0; i + 1 < length; ++i) {
            if (m_leadBytes.isLead[static_cast<unsigned char>(m_masked[i])])
                m_masked[++i] = kNeutralTrailByte;
        }
    }

    // Whatever comes before the first '<' is skipped (a byte-order mark, junk).
    const char* scan = m_leadBytes.any ? m_masked.data() : source;
    size_t first = FindByte(scan, length, 0, '<');
    if (first == npos)
        return Refuse(length, pugi::status_no_document_element);
    m_begin = first;
    m_size = length - first;
    if (m_leadBytes.any)
        m_masked.erase(0, first);

    // Encoding utf8 keeps the bytes as they are (no conversion, so the
    // offsets of the nodes are offsets in our text); parse_minimal leaves
    // references alone, so a bare '&' in a link is no error.
    const unsigned int options = pugi::parse_minimal;
    pugi::xml_parse_result result = m_doc.load_buffer(Scan(), m_size, options, pugi::encoding_utf8);
    if (!result) {
        // pugixml also judges what follows the root, which we never read.
        size_t rootEnd = FindRootEnd(Scan(), m_size);
        if (rootEnd == 0 || static_cast<size_t>(result.offset) < rootEnd)
            return Refuse(first + static_cast<size_t>(result.offset), result.status);
        m_size = rootEnd;
        if (m_leadBytes.any)
            m_masked.resize(rootEnd);
        result = m_doc.load_buffer(Scan(), m_size, options, pugi::encoding_utf8);
        if (!result)
            return Refuse(first + static_cast<size_t>(result.offset), result.status);
    }
    m_root = m_doc.document_element();
    if (!m_root)
        return Refuse(first + m_size, pugi::status_no_document_element);
    m_parent = m_doc;
    return true;
}

bool CMarkup::NameIs(pugi::xml_node element, const char* name) const
{
    if (!*name)
        return true;
    const char* parsed = element.name();
    size_t length = std::strlen(parsed);
    if (std::strlen(name) != length)
        return false;
    if (!m_leadBytes.any)
        return std::memcmp(parsed, name, length) == 0;
    // The parsed name may hold neutralised trail bytes; compare the original.
    ptrdiff_t offset = element.offset_debug();
    if (offset < 0 || static_cast<size_t>(offset) + length > m_size)
        return false;
    return std::memcmp(Text() + offset, name, length) == 0;
}

pugi::xml_node CMarkup::FirstElementOf(pugi::xml_node parent) const
{
    // At the document level there is only the root: nothing after it is read.
    if (parent.type() == pugi::node_document)
        return m_root;
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            return child;
    }
    return pugi::xml_node();
}

pugi::xml_node CMarkup::NextElementAfter(pugi::xml_node element) const
{
    if (element == m_root)
        return pugi::xml_node();
    for (pugi::xml_node next = element.next_sibling(); next; next = next.next_sibling()) {
        if (next.type() == pugi::node_element)
            return next;
    }
    return pugi::xml_node();
}

bool CMarkup::FindNextElement(const char* name)
{
    if (!name)
        name = "";
    pugi::xml_node element = m_current ? NextElementAfter(m_current) : FirstElementOf(m_parent);
    for (; element; element = NextElementAfter(element)) {
        if (NameIs(element, name)) {
            m_current = element;
            m_remembered = pugi::xml_node();
            return true;
        }
    }
    return false;
}

void CMarkup::EnterElement()
{
    if (!m_current)
        return;
    m_parent = m_current;
    m_current = m_remembered;
    m_remembered = pugi::xml_node();
}

void CMarkup::LeaveElement()
{
    if (m_parent.type() != pugi::node_element)
        return;
    m_remembered = m_current;
    m_current = m_parent;
    m_parent = m_parent.parent();
}

size_t CMarkup::ContentBegin(pugi::xml_node element, bool* emptyElementTag) const
{
    ptrdiff_t name = element.offset_debug();
    if (name < 1 || static_cast<size_t>(name) > m_size)
        return npos;
    const char* s = Scan();
    size_t gt = TagEnd(s, m_size, static_cast<size_t>(name) - 1);
    if (gt == npos)
        return npos;
    *emptyElementTag = s[gt - 1] == '/';
    return gt + 1;
}

CString CMarkup::ElementData() const
{
    if (!m_current)
        return CString();
    bool emptyElementTag = false;
    size_t begin = ContentBegin(m_current, &emptyElementTag);
    if (begin == npos || emptyElementTag)
        return CString();

    // The content ends at the first '<' that opens no comment, CDATA section
    // or processing instruction: the end tag, or a child element.
    const char* s = Scan();
    const size_t n = m_size;
    size_t end = begin;
    for (;;) {
        size_t lt = FindByte(s, n, end, '<');
        if (lt == npos)
            return CString();
        size_t next = SkipInertMarkup(s, n, lt);
        if (next == npos)
            return CString();
        if (next == 0) {
            if (lt + 1 >= n || s[lt + 1] != '/')
                return CString();  // a child element
            end = lt;
            break;
        }
        end = next;
    }

    const char* text = Text();
    size_t lead = begin;
    while (lead < end && IsDataBlank(s[lead]))
        ++lead;
    if (StartsWith(s, end, lead, "<![CDATA[")) {
        size_t close = FindLiteral(s, end, lead + 9, "]]>");
        if (close != npos)
            return CString(text + lead + 9, static_cast<int>(close - (lead + 9)));
    }

    // Most data holds no reference at all: one copy of the bytes.
    size_t at = FindByte(s, end, begin, '&');
    if (at == npos)
        return CString(text + begin, static_cast<int>(end - begin));

    std::string data;
    data.reserve(end - begin);
    size_t run = begin;
    for (; at != npos; at = FindByte(s, end, at, '&')) {
        const Entity* found = nullptr;
        for (const Entity& entity : kEntities) {
            if (StartsWith(s, end, at + 1, entity.tail)) {
                found = &entity;
                break;
            }
        }
        if (!found) {
            ++at;
            continue;
        }
        data.append(text + run, at - run);
        data += found->value;
        at += 1 + std::strlen(found->tail);
        run = at;
    }
    data.append(text + run, end - run);
    return CString(std::move(data));
}
