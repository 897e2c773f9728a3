#include "base/dos_code_page.h"

namespace btq {

const bool kTextsInDosCodePage = true;

}  // namespace btq
