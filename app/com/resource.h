// Resource ids of the add-in executable (addin.rc).
#pragma once

// Shown when OLE cannot be initialised at start-up.
#define IDP_OLE_INIT_FAILED 100
