// The user-interface side of the message routines: the real message box, the
// timed message window as the sink of timed notices and the window that
// shows a text file where no text editor can be started. They are installed
// when the program starts; every program linked with lucommon carries this
// file (the library's link options keep it in).
#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeySequence>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "common/ansi.h"
#include "common/msg.h"
#include "common/msg_win.h"
#include "common/notice.h"
#include "platform/paths.h"

namespace {

QPointer<QWidget> g_MainWindow;

QWidget* BoxOwner()
{
    if (g_MainWindow)
        return g_MainWindow;
    // A timed message window goes away on its own; it never owns a box.
    QWidget* active = QApplication::activeWindow();
    if (active && !qobject_cast<CLuMsgWin*>(active))
        return active;
    return nullptr;
}

// The width a window manager needs to show the whole caption of a box: the
// title in a bold face (as most frames draw it) and room for the frame's
// icon and buttons.
int CaptionWidth(const QString& caption)
{
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(caption) * 5 / 4 + 160;
}

// A box that comes up while the user types for something else: no key typed
// a moment later may answer it unread. Space presses the focused button,
// Enter the default one, and a message box takes a button's mnemonic letter
// without Alt; so its buttons take no focus, are no default and lose their
// mnemonic. Esc (the box's escape button), a click or the frame's close box
// still close it. Applied as the box is shown: its button box makes the
// first button the default when its own Show comes, just before the box's.
class TypedKeysOff : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && e->type() == QEvent::Show) {
            static const QRegularExpression mnemonic(QStringLiteral("&(?!&)"));
            for (QAbstractButton* button : box->buttons()) {
                button->setFocusPolicy(Qt::NoFocus);
                button->setText(button->text().remove(mnemonic));
                if (auto* push = qobject_cast<QPushButton*>(button)) {
                    push->setAutoDefault(false);
                    push->setDefault(false);
                }
            }
        }
        return false;
    }
};

int ShowMsgBox(const std::string& cap, const std::string& msg, int kind)
{
    const bool unbidden = (kind & BOX_UNBIDDEN) != 0;
    kind &= ~BOX_UNBIDDEN;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (kind) {
    case BOX_INFO: icon = QMessageBox::Information; break;
    case BOX_ERROR: icon = QMessageBox::Critical; break;
    case BOX_INFO_OKCANCEL:
        icon = QMessageBox::Information;
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case BOX_QUESTION_YESNO:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    default: break;
    }
    const int fallback = kind == BOX_INFO_OKCANCEL ? IDCANCEL : kind == BOX_QUESTION_YESNO ? IDNO : IDOK;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s: %s\n", BoxTextToLocal(cap).c_str(), BoxTextToLocal(msg).c_str());
        return fallback;
    }

    // The owner may go away while the box is up (a handler run by the box's
    // own loop): the box is then gone with it and the answer is the fallback.
    QPointer<QMessageBox> box
        = new QMessageBox(icon, BoxTextToQString(cap), BoxTextToQString(msg), buttons, BoxOwner());
    box->setTextFormat(Qt::PlainText);
    // A box with a short text would be narrower than its caption, and the
    // frame would cut the caption ("L... m"): the layout gets a strut as wide
    // as the caption needs.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(CaptionWidth(box->windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box->setWindowModality(Qt::ApplicationModal);
    if (unbidden)
        box->installEventFilter(new TypedKeysOff(box));
    const int pressed = box->exec();
    delete box.data();

    switch (pressed) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return fallback;
    }
}

// A text file in a plain read-only window owned by the main window, for a
// machine without a text editor. The same file shown again brings its window
// up with the text read anew.
bool ShowTextFile(const std::string& path)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    // Opened by its bytes, which name the file as the system does.
    if (!FileCanOpen(path.c_str()))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    QByteArray bytes = QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
    bytes.replace("\r\n", "\n");
    while (bytes.endsWith('\x1a'))  // an old editor's end-of-file mark
        bytes.chop(1);
    const QString text = AnsiToQString(std::string_view(bytes.constData(), size_t(bytes.size())));
    const QString id = QStringLiteral("TextFile:") + BoxTextToQString(plat::AbsolutePath(path));

    QWidget* owner = BoxOwner();
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == id)
            window = w;
    QPlainTextEdit* view = window ? window->findChild<QPlainTextEdit*>() : nullptr;
    if (!view) {
        window = new QWidget(owner, Qt::Window);
        window->setObjectName(id);
        window->setAttribute(Qt::WA_DeleteOnClose);
        view = new QPlainTextEdit(window);
        view->setReadOnly(true);
        view->setLineWrapMode(QPlainTextEdit::NoWrap);
        view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        new QShortcut(QKeySequence(Qt::Key_Escape), window, window, &QWidget::close);
        const QFontMetrics fm(view->font());
        QSize size(fm.horizontalAdvance(QLatin1Char('M')) * 90, fm.lineSpacing() * 40);
        if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
            size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
        window->resize(size);
    }
    const size_t slash = path.find_last_of('/');
    window->setWindowTitle(BoxTextToQString(slash == std::string::npos ? path : path.substr(slash + 1)));
    view->setPlainText(text);
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

void ShowNotice(const char* caption, const char* text, int ms, const NoticeRect& r)
{
    ShowMsgWin(nullptr, caption, text, ms, r.left, r.top, r.right, r.bottom);
}

struct InstallUi {
    InstallUi()
    {
        SetMsgBoxImpl(ShowMsgBox);
        SetTextViewerImpl(ShowTextFile);
        SetNoticeSink(ShowNotice);
    }
};

const InstallUi g_InstallUi;

}  // namespace

// Named in lucommon's link options so that every program linked with it
// keeps this file, and with it the installation above.
extern "C" {
extern const int LuCommonUiAnchor;
const int LuCommonUiAnchor = 1;
}

void SetMainWindow(QWidget* window) { g_MainWindow = window; }

QWidget* MainWindow() { return g_MainWindow; }
