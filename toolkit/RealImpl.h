// The real back end's inner parts that its test hooks (RealTest.cpp) use.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "toolkit/Impl.h"

namespace vcl_detail::real {

// The widget of a control (the client area for a form), null if none yet.
QWidget* WidgetOf(const TControl* control);
// A form's top-level window and its client area.
QWidget* WindowOf(const TForm* form);
QWidget* ClientOf(const TForm* form);

// Answers for the next modal form, message box and file dialog, called
// once the window is shown, inside its loop. A message box is dismissed
// after its answer; a modal form must be closed by its answer (else it is
// closed as by its caption); a file dialog takes the name answered, or is
// cancelled for none.
void AnswerNextModal(std::function<void(TForm&)> answer);
void AnswerNextMessageBox(std::function<void(const String& caption, const String& text)> answer);
void AnswerNextFileDialog(std::function<std::optional<String>(TOpenDialog&)> answer);

// Makes sure everything painted so far has reached the display server.
void FlushToDisplay();

}  // namespace vcl_detail::real
