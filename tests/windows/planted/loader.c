/* Loads each DLL named on its command line the plain way, as a program that has not
   limited its DLL search does: the fixture's proof that a planted DLL is taken. */
#include <windows.h>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) LoadLibraryA(argv[i]);
  return 0;
}
