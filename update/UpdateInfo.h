#pragma once
// What the update manifest yields; the notification window holds one.
#include <cstdint>

#include "framework/String.h"

// Room for this many download sites; a manifest with more is cut.
constexpr int kMaxDownloadSites = 100;

struct DownloadSite {
    CString name;  // caption of the site's radio button
    CString link;  // handed to the browser
};

struct UpdateInfo {
    int32_t siteCount = 0;  // slots of sites in use, 0 to kMaxDownloadSites
    int32_t versionNumber = 0;
    CString displayVersion;

    // Kept as two arrays, all names then all links; slot i is (names[i], links[i]).
    struct Sites {
        CString names[kMaxDownloadSites];
        CString links[kMaxDownloadSites];

        // A copy of slot i; const so that assigning to it does not compile.
        const DownloadSite operator[](int index) const { return DownloadSite{names[index], links[index]}; }
    } sites;
};
