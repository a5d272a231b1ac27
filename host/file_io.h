// Whole files in and out. Outputs are written to a temporary file in the
// same folder and renamed over the target, so a run that fails midway never
// leaves half a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

using Bytes = std::vector<std::uint8_t>;

// The file's bytes; InputError naming the file when it cannot be read.
Bytes read_file(const std::string& path);

// HostError when the file cannot be written.
void write_file_atomically(const std::string& path, const Bytes& bytes);

} // namespace host
