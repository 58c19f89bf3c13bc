// The export macro of the public library. The library builds with hidden
// visibility: only classes and functions marked VISTRA_EXPORT are visible
// to programs and libraries that link it. The internal headers
// (internal/) mark with it too what the library's own view and tests
// reach, but are not installed.
#pragma once

#define VISTRA_EXPORT __attribute__((visibility("default")))
