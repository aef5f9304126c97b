#pragma once

#include <string>
#include <vector>

namespace kelvora::host {

// The arguments after the program name as UTF-8. An argument that is not valid
// UTF-8 becomes the empty text in its place, so the others keep their positions.
std::vector<std::string> commandLineArgumentsUtf8(int argc, const char *const *argv);

} // namespace kelvora::host
