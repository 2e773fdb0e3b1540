#pragma once

// Whether a manifest's link may go to the browser: only http and https, in
// any case. The manifest comes over plain HTTP, and other schemes (file:,
// UNC paths, script and protocol handlers) can run code or leak credentials.
bool IsWebLink(const char* link);
