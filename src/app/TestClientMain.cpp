#include "app/StartupSequence.h"
#include "app/TestDriver.h"

// The client for end-to-end tests: the same start as zefo, with the test
// requests on its instance channels.
int main(int argc, char** argv) { return zefo::RunZefo(argc, argv, zefo::TestHooks()); }
