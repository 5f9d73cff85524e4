// Varnix: the program's entry point. It reads no command line.
#include <cstdio>
#include <exception>

#include "app/Program.h"
#include "toolkit/Vcl.h"

int main() {
    try {
        Application = new TApplication();
    } catch (const std::exception& e) {
        // Without an application object there is no window to show it in.
        std::fprintf(stderr, "Varnix!!: %s\n", e.what());
        return 1;
    }
    const int result = VarnixMain();
    delete Application;
    Application = nullptr;
    return result;
}
