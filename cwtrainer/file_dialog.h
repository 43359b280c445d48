// The file dialogs of the trainer, with a seam for tests.
#pragma once

#include <functional>
#include <string>

class QWidget;

// open: an open-file dialog (the file must exist), else a save-style one.
// filter: "Text|*.txt|All|*.*||" pairs. Returns false on Cancel.
bool RunCwFileDialog(QWidget* parent, bool open, const char* title, const char* initial, const char* filter,
                     const char* defaultExt, std::string& chosen);

// Tests: answer the dialogs without showing them (empty restores).
using CwFileDialogHook
    = std::function<bool(bool open, const std::string& title, const std::string& initial, std::string& chosen)>;
void SetCwFileDialogHook(CwFileDialogHook hook);
