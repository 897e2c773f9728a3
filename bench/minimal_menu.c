/* The least a program can do to show btqcfg's menu: raw mode, clear the screen, the two colours
 * and the menu text written at once, one key read, then the terminal given back. The start-up
 * benchmark holds btqcfg against it. */
#include <termios.h>
#include <unistd.h>

static const char kScreen[] =
    "\x1b[H\x1b[2J"
    "\x1b[92m\r\nBeyond the Quarry Configuration Program\r\n\r\n"
    "\x1b[22;32m(1) Install\r\n(2) Uninstall\r\n(3) Configure\r\n(5) Quit\r\n\r\n"
    "Pick one -> ";

int main(void) {
  struct termios found;
  const int is_terminal = tcgetattr(STDIN_FILENO, &found) == 0;
  if (is_terminal) {
    struct termios raw = found;
    raw.c_iflag &= ~(tcflag_t)(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    raw.c_oflag &= ~(tcflag_t)OPOST;
    raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  if (write(STDOUT_FILENO, kScreen, sizeof kScreen - 1) < 0) return 1;
  char key;
  if (read(STDIN_FILENO, &key, 1) < 0) return 1;
  if (write(STDOUT_FILENO, "\r\n\x1b[39m", 7) < 0) return 1;
  if (is_terminal) tcsetattr(STDIN_FILENO, TCSANOW, &found);
  return 0;
}
