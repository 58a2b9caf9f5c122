// SPDX-License-Identifier: Apache-2.0
// What the fault tests use of tests/support.
#pragma once

#include "support/bytes.h"
#include "support/pictures.h"
#include "support/printer_commands.h"
#include "support/process.h"
#include "support/screen_texts.h"
#include "support/temp_folder.h"
