// The class framework: run-time classes, texts, collections, files and archives, exceptions.
#pragma once

#include "platform/mfc/archive.h"
#include "platform/mfc/collections.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/file.h"
#include "platform/mfc/object.h"
