// Holds a file open without sharing it, as another program may, until a trigger file appears:
// no other handle may read, write or delete it meanwhile. Prints "held" once the file is open.
//   hold_open.exe FILE TRIGGER
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hold_open FILE TRIGGER\n");
    return 2;
  }
  const HANDLE file =
      CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot open %s: error %lu\n", argv[1], GetLastError());
    return 2;
  }
  std::printf("held\n");
  std::fflush(stdout);
  for (int waited = 0; GetFileAttributesA(argv[2]) == INVALID_FILE_ATTRIBUTES; waited += 20) {
    if (waited > 60000) break;  // never longer than a minute, should the test be cut short
    Sleep(20);
  }
  CloseHandle(file);
  return 0;
}
