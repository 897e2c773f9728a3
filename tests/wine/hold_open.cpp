// Holds a file open, as another program may, until a trigger file appears: without sharing it,
// so that no other handle may read, write or delete it meanwhile, or with "read" sharing it for
// reading only. Prints "held" once the file is open.
//   hold_open.exe FILE TRIGGER [read]
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "read") == 0)) {
    std::fprintf(stderr, "usage: hold_open FILE TRIGGER [read]\n");
    return 2;
  }
  const DWORD share = argc == 4 ? FILE_SHARE_READ : 0;
  const HANDLE file = CreateFileA(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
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
