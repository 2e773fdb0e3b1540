// The reader's view of each file, as manifest-check --reading prints it, in
// a native program the sanitizers can watch:
//   manifest-reading FILE...
#include <cstdio>

#include "tools/ManifestReading.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: manifest-reading FILE...\n", stderr);
        return 2;
    }
    return PrintManifestReadings("manifest-reading", argc - 1, argv + 1);
}
