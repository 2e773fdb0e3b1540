#pragma once
// Where the notifier asks for updates: a build setting, the same for both requests.
#ifndef ZELMO_UPDATE_HOST
#error "ZELMO_UPDATE_HOST is a build setting"
#endif

constexpr char kUpdateServerHost[] = ZELMO_UPDATE_HOST;
constexpr char kManifestPath[] = "zelmo_codec/update/standard/upgrade.php";
constexpr char kCounterPath[] = "count/insert.php?pid=codec&kind=4";
