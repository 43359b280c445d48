// The desktop's text editor, in place of a fixed editor program.
#pragma once

#include <functional>
#include <string>

namespace plat {

// Starts the text editor for plain text on the file (whatever its
// extension), detached, with the name as one argument and no shell.
// Returns false if nothing could be started; callers stay silent.
// With watch, *watch becomes a descriptor (-1 when there is none: the test
// hook, nothing started) that turns readable within the editor's first
// seconds: at once when it ends in them, else when they are over. Then
// EditorFailedEarly tells what became of it.
bool OpenInTextEditor(const std::string& path, int* watch = nullptr);
// True when the editor ended with an error (an exit status other than 0, or
// a signal) within its first seconds, as one does that cannot open a
// display; false when it is still running then or ended well. Closes the
// descriptor; waits until it is readable.
bool EditorFailedEarly(int watch);

// Tests: replace the launcher (empty restores).
using EditorHook = std::function<bool(const std::string& path)>;
void SetEditorHook(EditorHook hook);

}  // namespace plat
