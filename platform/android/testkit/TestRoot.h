// A throw-away device tree for one test: a unique temporary folder that
// device::Path maps every fixed path into while the object lives.
#pragma once

#include <string>

namespace testkit {

class TestRoot {
 public:
  TestRoot();   // creates the folder and sets it as this process's root
  ~TestRoot();  // clears the root and removes the folder
  TestRoot(const TestRoot&) = delete;
  TestRoot& operator=(const TestRoot&) = delete;

  const std::string& Dir() const { return dir_; }
  // Where a fixed path lives in the tree.
  std::string At(const std::string& fixedPath) const;

  // Creates the file (and its folders) holding the content.
  void MakeNode(const std::string& fixedPath, const std::string& content = "") const;
  void MakeDir(const std::string& fixedPath) const;
  void Symlink(const std::string& fixedPath, const std::string& target) const;
  bool Exists(const std::string& fixedPath) const;
  // The file's content ("" when missing).
  std::string Read(const std::string& fixedPath) const;
  // The content, then empties the file, so that the next write is seen alone.
  std::string Take(const std::string& fixedPath) const;

 private:
  std::string dir_;
};

}  // namespace testkit
