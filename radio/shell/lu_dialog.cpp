#include "radio/shell/lu_dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>

#include "common/msg.h"

LuDialog::LuDialog(QWidget* parent) : QDialog(parent)
{
    setModal(true);
    // A modal frame with caption and system menu: no help or size buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

int LuDialog::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void LuDialog::OnInitDialog() { DoDataExchange(false); }

void LuDialog::OnOK()
{
    if (!DoDataExchange(true))
        return;  // a check failed: the dialog stays open
    accept();
}

QSize LuDialog::DluSize(const QFont& font, int w, int h)
{
    // Dialog units as Windows derives them from the dialog font: a quarter of
    // the average letter width across, an eighth of the character height down.
    QFontMetrics fm(font);
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    int baseX = (fm.horizontalAdvance(letters) + 26) / 52;
    int baseY = fm.height();
    return QSize((w * baseX + 2) / 4, (h * baseY + 4) / 8);
}

QLayout* LuDialog::MakeButtonRow(bool withCancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_OkButton = new QPushButton(QStringLiteral("OK"), this);
    m_OkButton->setObjectName(QStringLiteral("ctl%1").arg(IDOK));
    m_OkButton->setDefault(true);
    m_OkButton->setAutoDefault(true);
    connect(m_OkButton, &QPushButton::clicked, this, [this] { OnOK(); });
    row->addWidget(m_OkButton);
    if (withCancel) {
        m_CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
        m_CancelButton->setObjectName(QStringLiteral("ctl%1").arg(IDCANCEL));
        m_CancelButton->setAutoDefault(false);
        connect(m_CancelButton, &QPushButton::clicked, this, &QDialog::reject);
        row->addWidget(m_CancelButton);
    }
    return row;
}

void LuDialog::SetDluSize(int w, int h)
{
    QSize want = DluSize(font(), w, h);
    QSize hint = sizeHint();
    resize(qMax(want.width(), hint.width()), qMax(want.height(), hint.height()));
}

void LuDialog::FocusOnOk()
{
    if (m_OkButton)
        m_OkButton->setFocus(Qt::OtherFocusReason);
}

void LuDialog::LoadRadioGroup(QButtonGroup* group, int index)
{
    QAbstractButton* target = group->button(index);
    if (target) {
        target->setChecked(true);
        return;
    }
    // An index outside the group: no button checked.
    bool exclusive = group->exclusive();
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons())
        b->setChecked(false);
    group->setExclusive(exclusive);
}

int LuDialog::SaveRadioGroup(QButtonGroup* group)
{
    return group->checkedId();  // -1 when none is checked
}
