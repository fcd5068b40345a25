#pragma once

// The look the small dialogs (Open URL, Add and Organize Favorites) are designed with: the dark
// grey form, the orange bold label, white edit boxes and buttons that light up under the mouse. The
// skin's frame and close button come from TSkinDialog.

#include <QString>

#include <functional>
#include <initializer_list>

class QDialog;
class QEvent;
class QObject;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace ov {

// The form: dark grey (45, 45, 45) and the desktop's font Pixels high.
void ApplyFormLook(QDialog *Form, int Pixels);
// The label above the box: bold, 13 pixels, orange (255, 128, 0).
void ApplyLabelLook(QLabel *Label);
void ApplyEditLook(QLineEdit *Edit);
void ApplyButtonLook(QPushButton *Button);

// The look of each button, and Enter presses a focused button, never a
// default one: Enter in an edit box is the box's own.
void ApplyDialogButtons(std::initializer_list<QPushButton *> Buttons);
// The keys of a dialog with one edit box: Escape anywhere cancels; Enter in
// the box runs OkClick while OK is enabled and goes no further (the dialog
// would press a default button instead). True when the key was taken.
bool OneBoxDialogKey(QDialog *Dialog, QObject *Watched, QEvent *Event, const QLineEdit *Box,
                     const QPushButton *OK, const std::function<void()> &OkClick);

// The designed height of a button.
constexpr int kButtonHeight = 25;

// Text without the blanks and control characters around it (also the
// Unicode spaces a copied name may bring along).
QString TrimBlanks(const QString &Text);

} // namespace ov
