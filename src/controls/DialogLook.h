#pragma once

// The look the small dialogs (Open URL, Add and Organize Favorites) are designed with: the dark
// grey form, the orange bold label, white edit boxes and buttons that light up under the mouse. The
// skin's frame and close button come from TSkinDialog.

#include <QString>

class QDialog;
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

// The designed height of a button.
constexpr int kButtonHeight = 25;

// Text without the blanks and control characters around it (also the
// Unicode spaces a copied name may bring along).
QString TrimBlanks(const QString &Text);

} // namespace ov
