// Everything the host platform offers to this module.
#pragma once

#include "QORApplicationFrame.h"
#include "QORBase.h"
#include "QORCollections.h"
#include "QOREditorInterfaces.h"
#include "QORObjectModeler.h"
#include "QORPLMIdentification.h"
#include "QORPLMNavigation.h"
#include "QORProductStructure.h"
#include "QORTreeEditors.h"
#include "QORTypeDictionary.h"
#include "QORVisualizationPaths.h"
