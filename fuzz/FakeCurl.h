#pragma once

#include <cstddef>

// The body every following transfer of the fake libcurl answers with.
void SetFakeBody(const char* data, std::size_t size);
