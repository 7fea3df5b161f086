#pragma once
// The open project lives below the editor and its views (app/open_project), so a view folder reaches it
// without the editor's folder; the editor's sources keep naming it from here.

#include "app/open_project/open_project.h"
