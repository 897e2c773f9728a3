// Holds a file open for reading, as another program may, until a trigger file appears: without
// sharing it, so that no other handle may read, write or delete it meanwhile, or sharing what
// SHARING says: "read" for reading only, or the letters of what is shared, r (reading), w
// (writing) and d (deletion, as indexers and virus scanners share it), "none" for nothing.
// Prints "held" once the file is open.
//   hold_open.exe FILE TRIGGER [SHARING]
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// The share mode SHARING names; false for a word it is not.
bool ShareMode(const char* sharing, DWORD* share) {
  *share = 0;
  if (std::strcmp(sharing, "read") == 0) {
    *share = FILE_SHARE_READ;
    return true;
  }
  if (std::strcmp(sharing, "none") == 0) return true;
  for (const char* letter = sharing; *letter != '\0'; ++letter) {
    switch (*letter) {
      case 'r':
        *share |= FILE_SHARE_READ;
        break;
      case 'w':
        *share |= FILE_SHARE_WRITE;
        break;
      case 'd':
        *share |= FILE_SHARE_DELETE;
        break;
      default:
        return false;
    }
  }
  return *sharing != '\0';
}

}  // namespace

int main(int argc, char** argv) {
  DWORD share = 0;
  if ((argc != 3 && argc != 4) || (argc == 4 && !ShareMode(argv[3], &share))) {
    std::fprintf(stderr, "usage: hold_open FILE TRIGGER [read|none|r|w|d|rw|rd|wd|rwd]\n");
    return 2;
  }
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
