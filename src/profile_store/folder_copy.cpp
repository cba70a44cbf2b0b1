/*
 * Copies and compares folder trees and looks for files in them. ListTree first gathers relative
 * paths, which the copy and the comparisons then join to either root; a failed listing therefore
 * ends a copy before any file is copied. FolderHoldsFile walks by itself, since it can stop at the
 * first file.
 */
#include "src/profile_store/folder_copy.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "platform/files.h"

namespace profile_store {
namespace {

using platform::FileKind;
using platform::Path;

// Paths relative to the folder that was listed; a folder comes before what it holds.
struct Tree {
  std::vector<Path> folders;
  std::vector<Path> files;
};

// Calls itself for subfolders with the same root and tree, and `below` is empty at the top. After
// an error the tree holds only what was found until then.
std::error_code ListTree(const Path& root, const Path& below, Tree& tree) {
  const auto entries = platform::ListFolder(below.empty() ? root : root / below);
  if (!entries) return entries.error();
  for (const platform::FolderEntry& entry : *entries) {
    const Path relative = below / entry.name;
    FileKind kind = entry.kind;
    if (kind == FileKind::kLink) {
      // A link is listed as the kind of its target; one whose target cannot be read fails the
      // whole listing.
      const auto target = platform::Stat(root / relative);
      if (!target) return target.error();
      kind = target->kind;
    }
    if (kind == FileKind::kFile) tree.files.push_back(relative);
    if (kind == FileKind::kFolder) tree.folders.push_back(relative);
    // Tests the entry's own kind, not the target's: a linked folder is listed but not entered, so
    // a link to a parent folder cannot cause endless recursion.
    if (entry.kind == FileKind::kFolder) {
      if (const auto error = ListTree(root, relative, tree)) return error;
    }
  }
  return {};
}

// Owns the two buffers, so that a folder of many small files allocates them once.
class FileComparer {
 public:
  // A file that cannot be opened or read counts as different. Sizes are compared first, which
  // spares reading files of unequal length.
  bool AreEqual(const Path& a, const Path& b) {
    auto file_a = platform::File::Open(a);
    auto file_b = platform::File::Open(b);
    if (!file_a || !file_b) return false;
    const auto size_a = file_a->Size();
    const auto size_b = file_b->Size();
    if (!size_a || !size_b || *size_a != *size_b) return false;
    while (true) {
      const auto count_a = file_a->Read(piece_a_);
      const auto count_b = file_b->Read(piece_b_);
      if (!count_a || !count_b || *count_a != *count_b) return false;
      if (!std::equal(piece_a_.data(), piece_a_.data() + *count_a, piece_b_.data())) return false;
      // A short piece marks the end. A file of 150000 bytes ends with its third piece, of 18928
      // bytes; one of exactly 65536 needs a second read that returns 0.
      if (*count_a < kPieceBytes) return true;
    }
  }

 private:
  static constexpr size_t kPieceBytes = 64 << 10;
  std::vector<uint8_t> piece_a_ = std::vector<uint8_t>(kPieceBytes);
  std::vector<uint8_t> piece_b_ = std::vector<uint8_t>(kPieceBytes);
};

}  // namespace

std::string DescribeFailure(std::string_view action, const Path& path, std::error_code error) {
  return fmt::format("{}{}: {}", action, platform::Utf8FromPath(path),
                     platform::ErrorMessage(error));
}

// Folders that hold only empty folders give false, as does a missing path. An error in a subfolder
// is returned only when no file turns up elsewhere.
platform::Result<bool> FolderHoldsFile(const Path& folder) {
  const auto info = platform::Stat(folder);
  if (!info && !platform::IsMissing(info.error())) return info.error();
  if (!info || info->kind != FileKind::kFolder) return false;

  const auto entries = platform::ListFolder(folder);
  if (!entries) return entries.error();
  platform::Result<bool> answer = false;
  for (const platform::FolderEntry& entry : *entries) {
    const Path path = folder / entry.name;
    if (entry.kind == FileKind::kFolder) {
      const auto holds = FolderHoldsFile(path);
      if (holds && *holds) return true;
      if (!holds) answer = holds;  // A file elsewhere would still settle it.
    } else if (entry.kind == FileKind::kFile || platform::IsFile(path)) {
      return true;
    }
  }
  return answer;
}

// An error also reads as false here; callers that must tell the two apart need FolderHoldsFile.
bool FolderHasEntries(const Path& folder) {
  return FolderHoldsFile(folder).value_or(false);
}

bool CopyFolderFiles(const Path& source, const Path& target, int32_t& count, std::string& error) {
  (void)platform::CreateFolders(target);  // If this fails, so does the first copy.
  Tree tree;
  std::error_code failure = ListTree(source, {}, tree);
  // Parents precede their subfolders in the list. Once something has failed, no more folders are
  // made and the first error is kept.
  for (const Path& folder : tree.folders) {
    if (!failure) failure = platform::CreateFolders(target / folder);
  }
  if (failure) {
    error = DescribeFailure("", source, failure);
    return false;
  }
  for (const Path& file : tree.files) {
    if (const auto copy_failure = platform::CopyOneFile(source / file, target / file)) {
      error = DescribeFailure("copy ", source / file, copy_failure);
      return false;
    }
    // Added to the caller's value, which is not reset here; after a failure it includes the files
    // copied before it.
    ++count;
  }
  return true;
}

// Looks from the source only: extra files in the copy go unnoticed. A missing source passes, as
// there is nothing to compare.
bool CheckCopy(const Path& source, const Path& copy, std::string& message) {
  if (const auto info = platform::Stat(source); !info && platform::IsMissing(info.error())) {
    return true;
  }
  Tree tree;
  if (const auto error = ListTree(source, {}, tree)) {
    message = DescribeFailure("check ", source, error);
    return false;
  }
  FileComparer comparer;
  for (const Path& file : tree.files) {
    if (!comparer.AreEqual(source / file, copy / file)) {
      message = fmt::format("check {}: the copy differs", platform::Utf8FromPath(source / file));
      return false;
    }
  }
  return true;
}

// Unlike CheckCopy, this needs the same set of files on both sides. Two trees without files give
// 0, which is a match, not a failure.
std::optional<int32_t> ExactCopyFiles(const Path& source, const Path& copy) {
  Tree source_tree;
  Tree copy_tree;
  if (ListTree(source, {}, source_tree) || ListTree(copy, {}, copy_tree)) return std::nullopt;
  // Sorted, because the two listings need not come in the same order.
  std::ranges::sort(source_tree.files);
  std::ranges::sort(copy_tree.files);
  if (source_tree.files != copy_tree.files) return std::nullopt;
  FileComparer comparer;
  for (const Path& file : source_tree.files) {
    if (!comparer.AreEqual(source / file, copy / file)) return std::nullopt;
  }
  return static_cast<int32_t>(source_tree.files.size());
}

}  // namespace profile_store
