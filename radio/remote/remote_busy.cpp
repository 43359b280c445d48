#include "radio/remote/remote_busy.h"

#include <QMetaObject>

#include "radio/remote/extended_dlg.h"
#include "radio/remote/remote_dlg.h"

int RemoteHandlerDepth = 0;

RemoteHandlerScope::RemoteHandlerScope() { ++RemoteHandlerDepth; }

RemoteHandlerScope::~RemoteHandlerScope()
{
    if (--RemoteHandlerDepth > 0)
        return;
    RemoteHandlerDepth = 0;
    // A close asked for while handlers waited runs once the stack is clear:
    // queued, so that the handler returning now is off the stack first.
    if (TheExtendedDlg && TheExtendedDlg->ClosePending())
        QMetaObject::invokeMethod(TheExtendedDlg, &EXTENDED_Dlg::TryClose, Qt::QueuedConnection);
    if (TheRemoteDlg && TheRemoteDlg->ClosePending())
        QMetaObject::invokeMethod(TheRemoteDlg, &REMOTE_Dlg::OnOK, Qt::QueuedConnection);
}
