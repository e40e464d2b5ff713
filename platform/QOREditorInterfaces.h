// Editor-side interfaces: an editor or an edited object that takes a whole
// highlight request over.
#pragma once

#include "QORCollections.h"
#include "QORObjectModeler.h"

// Offered by an editor object that highlights PLM components itself.
class QOR_PLATFORM_INTERFACE QORIContentHighlight : public QORBaseUnknown {
 public:
  virtual HRESULT HighlightContent(QORListValQORBaseUnknown_var& components, int scope,
                                   bool select) = 0;
};
QOR_DECLARE_INTERFACE_IID(QORIContentHighlight);

// Offered by an edited object that takes a list of PLM identifier paths
// itself.
class QOR_PLATFORM_INTERFACE QORIKeloXManager : public QORBaseUnknown {
 public:
  virtual HRESULT HighlightPLMIDPaths(const QORRawCollPV& paths) = 0;
};
QOR_DECLARE_INTERFACE_IID(QORIKeloXManager);
