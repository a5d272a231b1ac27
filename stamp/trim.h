// The cut of a typed line before it is stamped.
#pragma once

#include <cstdint>

char* input_trim(char* text, std::int16_t max_bytes);
