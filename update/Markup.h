#pragma once
// An XML cursor over one document, on pugixml. It keeps three positions: the
// parent (an element, or the document), the current element (a child of the
// parent, or none) and the remembered child (a child of the current element,
// or none). Element names and data are bytes of the thread's ANSI code page;
// the data rules are in ElementData. Only the first element of the text is
// looked at, and nothing after its end tag.
#include <cstddef>
#include <string>

#include <pugixml.hpp>

#include "framework/String.h"
#include "update/ManifestPlatform.h"

class CMarkup {
public:
    CMarkup();  // double-byte characters of the thread's code page
    explicit CMarkup(const LeadByteTable& leadBytes);
    CMarkup(const CMarkup&) = delete;
    CMarkup& operator=(const CMarkup&) = delete;

    // Reads the text, up to its first zero byte. A text that cannot be read
    // leaves a document without elements. The parent becomes the document.
    bool LoadText(CString text);

    // After a LoadText that failed: the offset in the text where reading
    // stopped, and why (pugixml's status; status_no_document_element when
    // the text holds no element at all). npos after a text that was read.
    size_t StoppedAt() const { return m_stoppedAt; }
    pugi::xml_parse_status StopStatus() const { return m_stopStatus; }

    // The first child of the parent after the current element (from the
    // first child when there is none) whose name is name; "" matches any.
    // Found, it becomes the current element; else nothing changes.
    bool FindNextElement(const char* name);

    // Down into the current element; the remembered child becomes current.
    void EnterElement();

    // Up to the parent, which becomes current; the old current element is
    // remembered. Nothing happens at the document level.
    void LeaveElement();

    // The current element's data: "" without a current element, for an
    // element with child elements and for <X/>; the bytes of a leading CDATA
    // section; else the raw content with the five predefined entities
    // replaced and everything else (numeric references, comments) kept.
    CString ElementData() const;

private:
    void Clear();
    bool Refuse(size_t at, pugi::xml_parse_status status);
    const char* Text() const { return m_source.GetString() + m_begin; }
    const char* Scan() const { return m_masked.empty() ? Text() : m_masked.data(); }
    bool NameIs(pugi::xml_node element, const char* name) const;
    pugi::xml_node FirstElementOf(pugi::xml_node parent) const;
    pugi::xml_node NextElementAfter(pugi::xml_node element) const;
    size_t ContentBegin(pugi::xml_node element, bool* emptyElementTag) const;

    LeadByteTable m_leadBytes;
    CString m_source;      // the text as given; names and data are sliced from it
    size_t m_begin = 0;    // where the document starts in m_source: its first '<'
    size_t m_size = 0;     // bytes of the document, up to the root's end when cut there
    std::string m_masked;  // the document with trail bytes neutralised; empty without any
    pugi::xml_document m_doc;
    pugi::xml_node m_root;
    pugi::xml_node m_parent;
    pugi::xml_node m_current;
    pugi::xml_node m_remembered;
    size_t m_stoppedAt = static_cast<size_t>(-1);
    pugi::xml_parse_status m_stopStatus = pugi::status_ok;
};
