#pragma once
#include <sys/types.h>

#include <string_view>

// Writes all of bytes at the offset, through short writes and interruptions;
// false with errno set when the system refuses (a write of nothing is no room).
bool WriteAll(int fd, std::string_view bytes, off_t at);
