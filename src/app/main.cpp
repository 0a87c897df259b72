/*
 * Starts the product process, with no test hooks on its channels.
 */
#include "app/StartupSequence.h"

int main(int argc, char** argv) { return zefo::RunZefo(argc, argv); }
