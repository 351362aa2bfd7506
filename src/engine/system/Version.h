#pragma once
// The release every program reports with --version (the project's version in CMakeLists.txt).

namespace stage {

const char* versionText();

}  // namespace stage
