// A folder of its own for one test, in the system's temporary folder, removed with everything in it
// at the end; for the tests that name their files with the standard library's strings. Header
// only, so that test programs without the window's support library use it too.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace clipora::test {

class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "clipora-jobs-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data()))
            Path = made;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string File(const std::string& name) const { return (Path / name).string(); }

    std::filesystem::path Path;
};

}  // namespace clipora::test
