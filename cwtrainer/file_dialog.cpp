#include "cwtrainer/file_dialog.h"

#include <QFile>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "common/ansi.h"

static CwFileDialogHook& Hook()
{
    static CwFileDialogHook hook;
    return hook;
}

void SetCwFileDialogHook(CwFileDialogHook hook)
{
    Hook() = std::move(hook);
}

// "Desc|pattern|Desc|pattern||" into Qt's "Desc (pattern);;..." form; the
// description is kept as written, "*.*" stands for every file.
static QString QtFilter(const char* filter)
{
    const QStringList parts = AnsiToQString(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString desc = parts[i].trimmed();
        QString pattern = parts[i + 1].trimmed();
        if (desc.isEmpty() && pattern.isEmpty())
            break;
        const QString original = pattern;
        if (pattern == "*.*")
            pattern = "*";
        if (desc.endsWith("(" + original + ")", Qt::CaseInsensitive) && pattern == original)
            out << desc;
        else
            out << desc + " (" + pattern + ")";
    }
    return out.join(";;");
}

bool RunCwFileDialog(QWidget* parent, bool open, const char* title, const char* initial,
                     const char* filter, const char* defaultExt, std::string& chosen)
{
    if (Hook())
        return Hook()(open, title, initial, chosen);

    QFileDialog dlg(parent, AnsiToQString(title));
    dlg.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dlg.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    dlg.setNameFilter(QtFilter(filter));
    if (defaultExt && *defaultExt)
        dlg.setDefaultSuffix(AnsiToQString(defaultExt));
    const QFileInfo info(QFile::decodeName(initial ? initial : ""));
    if (!info.path().isEmpty() && info.dir().exists())
        dlg.setDirectory(info.absolutePath());
    dlg.selectFile(info.fileName());
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    // Paths stay in the file system's own encoding; only texts are Windows-1252.
    chosen = QFile::encodeName(QFileInfo(dlg.selectedFiles().first()).absoluteFilePath()).toStdString();
    return true;
}
