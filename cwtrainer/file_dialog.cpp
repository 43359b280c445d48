/*
 * Runs the trainer's file dialogs, or returns a test hook's answer without showing any window when
 * a hook is set.
 */
#include "cwtrainer/file_dialog.h"

#include "common/file_dialog.h"

static CwFileDialogHook& Hook()
{
    static CwFileDialogHook hook;
    return hook;
}

void SetCwFileDialogHook(CwFileDialogHook hook) { Hook() = std::move(hook); }

bool RunCwFileDialog(QWidget* parent, bool open, const char* title, const char* initial, const char* filter,
                     const char* defaultExt, std::string& chosen)
{
    if (Hook())
        return Hook()(open, title, initial, chosen);
    // A null initial path is passed on as an empty string.
    return RunFileDialog(parent, open, title, initial ? initial : "", filter, defaultExt, false, chosen);
}
