#pragma once

#include <QObject>

class QFileDialog;

namespace plumbrook {

/**
 * The Qt Widgets file dialogs (the photo library, the backup picker, Save a Copy… where the
 * desktop offers no dialog of its own) as they should be on any window size: each is shown
 * centred on the window that opened it and no larger than it (down to the dialog's own minimum),
 * its buttons in view, and the completion list of its name field closes with it rather than
 * staying on screen to swallow the next click. An event filter on the application
 * (applyAppStyle()).
 */
class FileDialogFit : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /** Sizes and places `dialog` within the window it belongs to (the screen when it has none). */
    static void fit(QFileDialog *dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace plumbrook
