#include "base/dos_code_page.h"

namespace btq {

const bool kTextsInDosCodePage = false;

}  // namespace btq
