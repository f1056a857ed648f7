/* SPDX-License-Identifier: MIT */
/* Resources.h: the identifiers the resource script and the program share. */
#pragma once

#define VELMIRA_MAIN_ICON 1
