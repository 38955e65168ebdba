#pragma once
// Resource numbers shared by the resource script and the window.
#define BRASQ_ICON_ID 1
