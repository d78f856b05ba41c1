#include "platform/desktop/FileDialogFit.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace plumbrook {

namespace {

/** The window the dialog was opened from, where it is shown; else its screen. */
QRect areaFor(const QFileDialog *dialog)
{
    const QWindow *own = dialog->windowHandle();
    const QWindow *parent = own ? own->transientParent() : nullptr;
    if (!parent && dialog->parentWidget())
        parent = dialog->parentWidget()->window()->windowHandle();
    if (parent && parent->isVisible())
        return parent->geometry();
    const QScreen *screen = own && own->screen() ? own->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

void FileDialogFit::fit(QFileDialog *dialog)
{
    const QRect area = areaFor(dialog);
    if (area.isEmpty())
        return;
    // What the dialog would be given room: kept from its first showing, for the next in a larger window.
    static const char *const naturalSize = "plumbrookNaturalSize";
    if (!dialog->property(naturalSize).isValid())
        dialog->setProperty(naturalSize, dialog->size());
    const QSize frame = dialog->frameGeometry().size() - dialog->geometry().size();
    const QSize room = area.size() - frame;
    const QSize minimum = dialog->minimumSizeHint().expandedTo(dialog->minimumSize());
    const QSize size = dialog->property(naturalSize).toSize().boundedTo(room).expandedTo(minimum);
    dialog->resize(size);
    // Centred on the window, and kept inside it where it fits.
    const QSize outer = size + frame;
    dialog->move(area.x() + (area.width() - outer.width()) / 2, area.y() + std::max(0, (area.height() - outer.height()) / 2));
}

bool FileDialogFit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
        return QObject::eventFilter(watched, event);
    auto *dialog = qobject_cast<QFileDialog *>(watched);
    if (!dialog)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Show) {
        fit(dialog);
    } else {
        // The completion popup is a window of its own that outlives the dialog's hiding.
        const auto completers = dialog->findChildren<QCompleter *>();
        for (QCompleter *completer : completers) {
            if (completer->popup() && completer->popup()->isVisible())
                completer->popup()->hide();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace plumbrook
