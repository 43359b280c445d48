// Base of LuICOM's small modal dialogs: the caller fills the fields, calls
// DoModal and reads the fields back after IDOK.
#pragma once

#include <QDialog>
#include <QSize>

class QAbstractButton;
class QButtonGroup;
class QPushButton;

class LuDialog : public QDialog {
    Q_OBJECT
public:
    explicit LuDialog(QWidget* parent);

    // Fields into the controls, focus as OnInitDialog sets it, then the
    // modal loop. Returns IDOK (1) or IDCANCEL (2), the ids of OK and Cancel
    // (object names "ctl1", "ctl2").
    int DoModal();

    // Moves the fields into the controls (save false) or the controls into
    // the fields (save true). Returns false when a check fails.
    virtual bool DoDataExchange(bool save) = 0;

    // The dialog's size in dialog units of its 8-point font.
    static QSize DluSize(const QFont& font, int w, int h);

    QPushButton* OkButton() const { return m_OkButton; }
    QPushButton* CancelButton() const { return m_CancelButton; }

protected:
    // Base behaviour: fields into the controls; the focus stays on the first
    // control that takes it. Dialogs that move the focus to OK say so.
    virtual void OnInitDialog();
    // Controls into the fields; closes with IDOK unless a check fails.
    virtual void OnOK();

    // OK (default) and, unless withCancel is false, Cancel in a row at the
    // bottom right; the caller adds the row to its layout.
    QLayout* MakeButtonRow(bool withCancel = true);
    // Sizes the dialog to at least w x h dialog units.
    void SetDluSize(int w, int h);

    void FocusOnOk();

    // Radio group exchange: the index of the checked button, -1 when none;
    // an index outside the group checks none.
    static void LoadRadioGroup(QButtonGroup* group, int index);
    static int SaveRadioGroup(QButtonGroup* group);

private:
    QPushButton* m_OkButton = nullptr;
    QPushButton* m_CancelButton = nullptr;
};
