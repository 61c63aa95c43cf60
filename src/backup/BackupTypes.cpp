/*
 * Maps each backup read result to a short English phrase for messages; a value outside the listed
 * ones gets an empty string.
 */
#include "backup/BackupTypes.h"

namespace lodestar {

const char* BackupReadResultText(TBackupReadResult AResult) {
    switch (AResult) {
        case TBackupReadResult::brrSuccess: return "restored";
        case TBackupReadResult::brrUnsupported: return "not a backup";
        case TBackupReadResult::brrCannotRead: return "cannot be read";
        case TBackupReadResult::brrDamaged: return "damaged";
        case TBackupReadResult::brrCheckFailed: return "its check line differs from its content";
        case TBackupReadResult::brrOverLimit: return "over the size limit";
        case TBackupReadResult::brrCanceled: return "cancelled";
        case TBackupReadResult::brrWriteFailed: return "cannot write";
    }
    return "";
}

}  // namespace lodestar
