// Lumetta: the camera test console for a shell on the phone.
#include "Console.h"

int main(int argc, char** argv) { return lumetta_main(argc, argv); }
