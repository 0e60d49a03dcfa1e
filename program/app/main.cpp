/*
 * Passes the process arguments unchanged to StartUp::Main, whose result becomes the exit code.
 */
#include "app/StartUp.h"

int main(int argc, char** argv) {
    return StartUp::Main(argc, argv);
}
