// The desktop's text editor, in place of a fixed editor program.
#pragma once

#include <functional>
#include <string>

namespace plat {

// Starts the text editor for plain text on the file (whatever its
// extension), detached, with the name as one argument and no shell.
// Returns false if nothing could be started; callers stay silent.
bool OpenInTextEditor(const std::string& path);

// Tests: replace the launcher (empty restores).
using EditorHook = std::function<bool(const std::string& path)>;
void SetEditorHook(EditorHook hook);

}  // namespace plat
