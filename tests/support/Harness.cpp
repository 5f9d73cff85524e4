/*
 * Runs the program inside the headless back end and plays the user at its options dialog. Start
 * installs a modal handler, creates the application and enters the program's main; the handler
 * answers each options dialog from options_.
 */
#include "support/Harness.h"

#include "app/Program.h"

Harness::Harness() {
    headless::Use();
    headless::Reset();
}

void DestroyProgram() {
    delete Application;
    // Clearing the pointers makes a second call harmless, since deleting null does nothing.
    Application = nullptr;
    Form1 = nullptr;
    ModifiedForm = nullptr;
    OptionsForm = nullptr;
}

Harness::~Harness() {
    DestroyProgram();
    headless::Reset();
}

void Harness::AnswerOptions(OptionsAnswer options) { options_ = options; }

void Harness::AnswerOptionsDialog(TOptionsForm& form, const OptionsAnswer& options) {
    if (options.ReadForMs > 0) headless::Advance(options.ReadForMs);
    headless::UserChooseRadio(form.Player1, options.Player1Computer ? 1 : 0);
    headless::UserChooseRadio(form.Player2, options.Player2Computer ? 1 : 0);
    if (form.AllSoundBox->Checked != options.AllSound) headless::UserClick(form.AllSoundBox);
    // Looked at only after the AllSoundBox click, whose handling may change this box. A click
    // toggles, so it is sent only on a difference.
    if (form.WeatherBox->Checked != options.WeatherSound && form.WeatherBox->Enabled)
        headless::UserClick(form.WeatherBox);
    headless::UserClick(form.OKButton);
}

int Harness::Start(OptionsAnswer options) {
    options_ = options;
    // Set before main runs, because the dialog can open during it. The lambda reads options_ at
    // each dialog, so a later AnswerOptions takes effect.
    headless::SetModalHandler([this](TForm& form) {
        if (auto* dialog = dynamic_cast<TOptionsForm*>(&form)) AnswerOptionsDialog(*dialog, options_);
    });
    Application = new TApplication();
    return VarnixMain();
}
