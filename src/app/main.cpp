// Velnor: a desktop system monitor.

#include "app/Program.h"

int main(int argc, char** argv) {
    return velnor::ui::runProgram(argc, argv);
}
