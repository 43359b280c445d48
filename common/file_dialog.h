// The common file dialog of the programs, with a seam for tests.
#pragma once

#include <functional>
#include <string>

class QWidget;

// open: an open-file dialog (the file must exist), else a save-style one,
// which asks before an existing file is taken when overwritePrompt is set.
// filter: "Text|*.txt|All|*.*||" pairs; defaultExt without the dot (or
// empty). chosen: the full path, in the file system's own encoding. Returns
// false on Cancel.
bool RunFileDialog(QWidget* parent, bool open, const char* title, const std::string& initial, const char* filter,
                   const char* defaultExt, bool overwritePrompt, std::string& chosen);

// Tests: answer the dialogs without showing them (empty restores).
using FileDialogHook
    = std::function<bool(bool open, const std::string& title, const std::string& initial, std::string& chosen)>;
void SetFileDialogHook(FileDialogHook hook);
