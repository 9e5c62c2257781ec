// A fresh directory under $TMPDIR (or /tmp) for one test, removed with its
// files when the test is done.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace test_support {

class TempDir {
  public:
    explicit TempDir(const std::string& prefix = "tulo-test") {
        const char* base = std::getenv("TMPDIR");
        path_ = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
        if (mkdtemp(path_.data()) == nullptr) ADD_FAILURE() << "no temporary directory";
    }
    ~TempDir() {
        for (const std::string& name : Files()) unlink((path_ + "/" + name).c_str());
        rmdir(path_.c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }
    // The names of the files in it, sorted.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        if (DIR* dir = opendir(path_.c_str())) {
            while (dirent* e = readdir(dir)) {
                if (e->d_name[0] != '.') names.push_back(e->d_name);
            }
            closedir(dir);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::string path_;
};

}  // namespace test_support
