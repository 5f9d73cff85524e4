// A whole program in the headless back end, for tests: the application,
// the main window and the two dialogs, started as the program starts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "app/VarnixU.h"
#include "dialogs/ModifiedU.h"
#include "dialogs/OptionsU.h"
#include "toolkit/Headless.h"

struct OptionsAnswer {
    bool Player1Computer = false;
    bool Player2Computer = true;
    bool AllSound = true;
    bool WeatherSound = true;
    // Virtual time the dialog is read for before it is answered.
    std::int64_t ReadForMs = 0;
};

// Destroys the application with its forms (as the program's exit does) and
// clears the pointers to them.
void DestroyProgram();

class Harness {
public:
    // Selects the headless back end and resets it; nothing is started yet.
    Harness();
    // Destroys the application with its forms and resets the back end.
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Starts the program as its main does. Every "Game Options" dialog is
    // answered with `options` (through the user's clicks) until another
    // answer is set; returns what the program's main returned.
    int Start(OptionsAnswer options = {});
    // The answer given to the options dialog from now on.
    void AnswerOptions(OptionsAnswer options);
    // Answers the dialog as the user would: sets the radio groups and check
    // boxes by clicks, then presses "OK".
    static void AnswerOptionsDialog(TOptionsForm& form, const OptionsAnswer& options);

    TForm1& Form() const { return *Form1; }
    varnix::GameState& State() const { return Form1->GameState; }

private:
    OptionsAnswer options_;
};
