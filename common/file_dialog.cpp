/*
 * Shows a Qt file dialog for opening or saving, or hands the request to a test hook when one is
 * set. Texts are converted from Windows-1252, while paths keep the file system's encoding.
 * QtFilter turns the pipe-separated filter pairs into Qt's name-filter string.
 */
#include "common/file_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "common/ansi.h"

static FileDialogHook& Hook()
{
    static FileDialogHook hook;
    return hook;
}

void SetFileDialogHook(FileDialogHook hook) { Hook() = std::move(hook); }

// "Desc|pattern|Desc|pattern||" into Qt's "Desc (pattern);;..." form; the
// description is kept as written, "*.*" stands for every file.
static QString QtFilter(const char* filter)
{
    const QStringList parts = AnsiToQString(filter ? filter : "").split('|');
    QStringList out;
    // Parts are taken in pairs, and a trailing unpaired part is ignored. Example:
    // "Text|*.txt|All|*.*||" splits into Text, *.txt, All, *.*, "", "". The empty last pair ends
    // the loop, giving "Text (*.txt);;All (*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString desc = parts[i].trimmed();
        QString pattern = parts[i + 1].trimmed();
        if (desc.isEmpty() && pattern.isEmpty())
            break;
        const QString original = pattern;
        if (pattern == "*.*")
            pattern = "*";
        // A description that already names its own pattern, such as "Text (*.txt)", is used as it
        // stands. For "*.*", the rewritten "*" is always appended.
        if (desc.endsWith("(" + original + ")", Qt::CaseInsensitive) && pattern == original)
            out << desc;
        else
            out << desc + " (" + pattern + ")";
    }
    return out.join(";;");
}

bool RunFileDialog(QWidget* parent, bool open, const char* title, const std::string& initial, const char* filter,
                   const char* defaultExt, bool overwritePrompt, std::string& chosen)
{
    // The hook receives neither the filter nor the default extension, only the mode, title and
    // initial path.
    if (Hook())
        return Hook()(open, title ? title : "", initial, chosen);

    QFileDialog dlg(parent, AnsiToQString(title ? title : ""));
    dlg.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dlg.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, open || !overwritePrompt);
    dlg.setNameFilter(QtFilter(filter));
    if (defaultExt && *defaultExt)
        dlg.setDefaultSuffix(AnsiToQString(defaultExt));
    const QFileInfo info(QFile::decodeName(initial.c_str()));
    // Only a folder that exists becomes the starting directory; the file name part is preselected
    // either way.
    if (!info.path().isEmpty() && info.dir().exists())
        dlg.setDirectory(info.absolutePath());
    dlg.selectFile(info.fileName());
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    // Paths stay in the file system's own encoding; only texts are Windows-1252.
    chosen = QFile::encodeName(QFileInfo(dlg.selectedFiles().first()).absoluteFilePath()).toStdString();
    return true;
}
