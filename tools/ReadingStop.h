#pragma once
// Where the notifier's reader refused a text, and why, in the publisher's
// words: the line, the tag it stopped at and what is wrong there.
#include <pugixml.hpp>

#include <cstddef>
#include <string>

#include "update/Manifest.h"

struct ReadingStop {
    int line = 0;     // 0: the reader gave no place (a UTF-16 text cut short)
    std::string tag;  // the markup it stopped at, as written
    std::string why;
    bool atTheEnd = false;  // the text ended there: the tag is the last one read
};

// Where the markup that was not closed begins, for those that have an opener.
inline const char* OpenerOf(int status)
{
    switch (status) {
    case pugi::status_bad_comment:
        return "<!--";
    case pugi::status_bad_cdata:
        return "<![CDATA[";
    case pugi::status_bad_pi:
        return "<?";
    case pugi::status_bad_doctype:
        return "<!";
    default:
        return "<";
    }
}

struct StopWords {
    int status;
    const char* why;
};
const StopWords kNeverClosed[] = {
    {pugi::status_no_document_element, "no element at all"},
    {pugi::status_bad_comment, "a comment not closed"},
    {pugi::status_bad_cdata, "a CDATA section not closed"},
    {pugi::status_bad_pi, "a processing instruction not closed"},
    {pugi::status_bad_doctype, "a declaration not closed"},
};
const StopWords kWithinTheText[] = {
    {pugi::status_end_element_mismatch, "an end tag that differs from its start tag"},
    {pugi::status_bad_start_element, "a tag not closed by \">\""},
    {pugi::status_bad_end_element, "a tag not closed by \">\""},
    {pugi::status_bad_attribute, "an attribute not closed"},
};

template <size_t N>
const char* WordsFor(const StopWords (&table)[N], int status)
{
    for (const StopWords& words : table)
        if (words.status == status)
            return words.why;
    return nullptr;
}

inline ReadingStop WhereReadingStopped(const ManifestReading& reading)
{
    ReadingStop stop;
    const std::string& text = reading.textRead.str();
    if (reading.stoppedAt == static_cast<size_t>(-1)) {
        stop.why = "the UTF-16 text ends early (a zero unit)";
        return stop;
    }
    const size_t at = reading.stoppedAt < text.size() ? reading.stoppedAt : text.size();
    size_t last = text.find_last_not_of(" \t\r\n");
    const bool atTheEnd = last == std::string::npos || at >= last;
    size_t lt = text.empty() ? std::string::npos : text.rfind(OpenerOf(reading.stopStatus), at);
    // A tag not closed is seen at the "<" of the next one: name the one before.
    const bool unclosedTag = reading.stopStatus == pugi::status_bad_start_element ||
                             reading.stopStatus == pugi::status_bad_end_element;
    if (unclosedTag && lt == at && lt > 0)
        lt = text.rfind('<', lt - 1);
    // The line where the markup it stopped at begins.
    stop.line = 1;
    for (size_t i = 0, end = lt != std::string::npos ? lt : at; i < end; ++i)
        stop.line += text[i] == '\n';
    if (lt != std::string::npos) {
        // A tag up to its ">"; a comment, section or declaration never closed
        // as far as the line goes.
        const bool tag = std::string(OpenerOf(reading.stopStatus)) == "<";
        const size_t gt = tag ? text.find('>', lt) : std::string::npos;
        stop.tag = text.substr(lt, gt == std::string::npos ? std::string::npos : gt + 1 - lt);
        // One line of it, so that the report keeps one line a problem.
        stop.tag = stop.tag.substr(0, stop.tag.find_first_of("\r\n"));
        if (stop.tag.size() > 40)
            stop.tag = stop.tag.substr(0, 37) + "...";
    }
    // Markup never closed is named wherever the text ends; anything else at
    // the end of the text means the text was cut short.
    if (const char* why = WordsFor(kNeverClosed, reading.stopStatus)) {
        stop.why = why;
    } else if (atTheEnd) {
        stop.atTheEnd = true;
        stop.why = "the text ends before its root element is closed (cut short)";
    } else {
        const char* inside = WordsFor(kWithinTheText, reading.stopStatus);
        stop.why = inside ? inside : "markup that is no tag";
    }
    return stop;
}

// "line 3, at </VERSON>: an end tag that differs from its start tag"
inline std::string DescribeReadingStop(const ReadingStop& stop)
{
    if (stop.line == 0)
        return stop.why;
    std::string where = "line " + std::to_string(stop.line);
    if (!stop.tag.empty())
        where += (stop.atTheEnd ? ", after " : ", at ") + stop.tag;
    return where + ": " + stop.why;
}
