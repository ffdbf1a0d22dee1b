// The class framework: run-time classes, texts, collections, files and archives, exceptions,
// windows with message maps, dialogs, controls, drawing objects and the application.
#pragma once

#include "platform/mfc/archive.h"
#include "platform/mfc/collections.h"
#include "platform/mfc/ctrls.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/docview.h"
#include "platform/mfc/gdi_wrappers.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/file.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mfc/framework_strings.h"
#include "platform/mfc/mdi.h"
#include "platform/mfc/menu.h"
#include "platform/mfc/oledatetime.h"
#include "platform/mfc/printing.h"
#include "platform/mfc/splitter.h"
#include "platform/mfc/tracker.h"
#include "platform/mfc/object.h"
#include "platform/mfc/winapp.h"
#include "platform/mfc/wnd.h"
