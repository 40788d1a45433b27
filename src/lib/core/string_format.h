// printf-style formatting into a std::string: the length is measured with a
// first vsnprintf(nullptr, 0, ...) pass, so no buffer is ever too short.
#pragma once

#include <string>

std::string StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Length of the printf rendering, without writing anything.
int PrintfLength(const char* format, ...) __attribute__((format(printf, 1, 2)));
