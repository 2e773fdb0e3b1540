#pragma once
#include "framework/String.h"
#include "update/UpdateInfo.h"

// Whether a body is a manifest at all: an error page, a portal's login page
// or a proxy's message has no manifest root, and counts as no answer.
bool HoldsManifestRoot(const CString& body);

// Reads an update manifest into info, in place: a field is written only when
// reading gets that far. True when the text has a root element. The text may
// be UTF-16 with a byte-order mark; it is then read in the thread's ANSI code
// page.
bool ParseManifest(CString text, UpdateInfo& info);

// What a reading found beyond UpdateInfo, for the publisher's checker: the
// text as read (a UTF-16 text converted), where the reader refused it, the
// INT's data as written, and which searches found their element.
struct ManifestReading {
    CString textRead;
    size_t stoppedAt = static_cast<size_t>(-1);  // an offset in textRead; -1 when it was read
    int stopStatus = 0;                          // pugixml's xml_parse_status
    bool intFound = false;
    CString intData;
    bool siteFound = false;
    bool nameFound[kMaxDownloadSites] = {};
    bool linkFound[kMaxDownloadSites] = {};
};

// The same reading, and what it found into reading.
bool ParseManifest(CString text, UpdateInfo& info, ManifestReading& reading);
