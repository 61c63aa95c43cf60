#pragma once
// Why a source failed, in the words lodestarctl prints for every command that checks or installs.

#include <string>

#include "updater/UpdateManagerTypes.h"

namespace lodestar {

std::string CtlUpdateFailureText(const TReportUpdateFailure& AReport);

}  // namespace lodestar
