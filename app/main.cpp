#include "shell.h"

int main(int argc, char** argv) { return pasaje::RunPasaje(argc, argv); }
