/*
 * Clears the process's dumpable attribute through prctl, whose zero result becomes true.
 */
#include "platform/non_dumpable.h"

#include <sys/prctl.h>

namespace qarvel {

bool MakeNonDumpable() {
    return prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}

}  // namespace qarvel
