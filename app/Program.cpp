#include "app/Program.h"

#include "app/VarnixU.h"
#include "dialogs/ModifiedU.h"
#include "dialogs/OptionsU.h"

int VarnixMain() {
    try {
        try {
            Application->Initialize();
            Application->Title = "Varnix!!";
            Application->CreateForm(Form1);
            Application->CreateForm(ModifiedForm);
            Application->CreateForm(OptionsForm);
            Application->Run();
        } catch (const Exception& e) {
            Application->ShowException(e);
        }
    } catch (...) {
        // Anything that is not one of ours is shown as an exception with no
        // message: a box with the title and no text.
        try {
            throw Exception("");
        } catch (const Exception& e) {
            Application->ShowException(e);
        }
    }
    return 0;
}
