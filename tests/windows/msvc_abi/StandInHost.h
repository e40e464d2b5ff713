// What the unwinding test asks of the stand-in host, beside the platform
// itself: objects to pick, and counts of what is still alive.
#pragma once

#include "QORObjectModeler.h"

#if defined(QOR_PLATFORM_BUILD)
#define QORSTANDIN_API extern "C" __declspec(dllexport)
#else
#define QORSTANDIN_API extern "C" __declspec(dllimport)
#endif

// A new PLM component with one reference for the caller. Asked for its
// identifier, a raising component raises the platform's QORNullVarError.
QORSTANDIN_API QORBaseUnknown* QORStandInNewComponent(int raises);
// References held on an object made by QORStandInNewComponent.
QORSTANDIN_API unsigned long QORStandInReferences(const QORBaseUnknown* object);
// Objects, identifiers and raw lists made and not yet destroyed.
QORSTANDIN_API int QORStandInLiveObjects();
QORSTANDIN_API int QORStandInLiveIdentifiers();
QORSTANDIN_API int QORStandInLiveLists();
// Identifier copies made, and identifiers asked for, since the DLL loaded.
QORSTANDIN_API int QORStandInIdentifierCopies();
QORSTANDIN_API int QORStandInIdentifierRequests();
