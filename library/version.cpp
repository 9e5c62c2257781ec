// The library's version as the build knows it (the project version of CMake),
// for programs that check the library they run with against their header.
#include "tulo.h"

#ifndef TULO_BUILD_VERSION_MAJOR
#error "the build defines TULO_BUILD_VERSION_MAJOR, _MINOR and _PATCH from the project version"
#endif

static_assert(TULO_BUILD_VERSION_MAJOR == TULO_VERSION_MAJOR && TULO_BUILD_VERSION_MINOR == TULO_VERSION_MINOR &&
                  TULO_BUILD_VERSION_PATCH == TULO_VERSION_PATCH,
              "tulo.h states another version than the project: update TULO_VERSION_* in tulo.h");

int tulo_version(void) {
    return TULO_VERSIONNUM(TULO_BUILD_VERSION_MAJOR, TULO_BUILD_VERSION_MINOR, TULO_BUILD_VERSION_PATCH);
}
