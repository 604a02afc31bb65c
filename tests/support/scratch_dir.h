// A scratch folder for a test: a new folder of a unique name under the
// system's temporary folder, made when the object is made and removed with
// everything in it when the object goes. A test that needs files of its own
// (besides the process's data folder, see test_root.cpp) holds one of these,
// usually as a fixture member, so nothing it writes outlives it and tests
// running side by side never share a path.
#pragma once
#include <stdlib.h>   // mkdtemp

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class ScratchDir {
public:
    // `tag` starts the folder's name, to tell the folders apart when one is left
    // behind by a crashed test.
    explicit ScratchDir(const std::string& tag = "hvk_scratch") {
        std::string tmpl = (std::filesystem::temp_directory_path() / (tag + "_XXXXXX")).string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            // Without a folder of its own no test can run safely.
            std::perror(("cannot make a scratch folder " + tmpl).c_str());
            std::abort();
        }
        path_ = tmpl;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Makes the folder `name` inside this one and points HVK_R4_ROOT at it, so
    // the program's data folder lies inside the scratch folder.
    std::filesystem::path MakeDataRoot(const std::string& name = "root") const {
        const std::filesystem::path root = path_ / name;
        std::filesystem::create_directories(root);
        ::setenv("HVK_R4_ROOT", root.c_str(), 1);
        return root;
    }

private:
    std::filesystem::path path_;
};
