// The program the user starts: it makes the one main window, registers the platform plug-ins and
// hands over to the application code.

#include "host_main.h"

int main(int argc, char* argv[]) { return kestrow::runHost(argc, argv); }
